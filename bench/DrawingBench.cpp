#include "bench/PaintLoop.h"
#include "resources/UiResources.h"
#include "ui/DrawingPrimitives.h"
#include "ui/KeyFaceAndKnob.h"
#include "ui/KeyboardStrip.h"
#include "ui/Logo.h"
#include "ui/Palette.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

// Each primitive drawn once, at the size the window uses at 920 x 738, into an ARGB image.

// A 58-pixel range knob of a scale section, its value arc glowing.
static void drawingKnob (benchmark::State& state)
{
    bench::paintRepeatedly (state, 58, 58, [] (juce::Graphics& g)
                            { ui::drawKnob (g, { 0, 0, 58, 58 }, 0.6f, ui::accentColourA, false); });
}

// A lit 28-pixel-high key, as a preset button or a selector segment.
static void drawingKeyFace (benchmark::State& state)
{
    bench::paintRepeatedly (state, 98, 28, [] (juce::Graphics& g)
                            { benchmark::DoNotOptimize (ui::drawButtonFace (g, { 0, 0, 98, 28 }, 1.0f, ui::ledColour, false, false)); });
}

// The output panel's 88-key strip with a white and a black key sounding.
static void drawingKeyboardStrip (benchmark::State& state)
{
    bench::paintRepeatedly (state, 255, 38, [] (juce::Graphics& g)
                            { ui::drawKeyboardStrip (
                                  g, { 0, 0, 255, 38 }, [] (int note)
                                  { return note == 60 ? 0.8f : note == 63 ? 0.5f
                                                                          : 0.0f; },
                                  ui::accentColourB); });
}

// The header's logo, its cache already built.
static void drawingLogoFromCache (benchmark::State& state)
{
    const auto logo = juce::ImageFileFormat::loadFrom (UiResources::logo_png, (size_t) UiResources::logo_pngSize);
    bench::paintRepeatedly (state, 120, 60, [&logo] (juce::Graphics& g)
                            { ui::drawLogo (g, logo, { 20, 12, 87, 34 }); });
}

// The brushed-metal main panel behind the whole window.
static void drawingMainPanel (benchmark::State& state)
{
    bench::paintRepeatedly (state, 920, 738, [] (juce::Graphics& g)
                            { ui::drawPanel (g, { 0, 0, 920, 738 }, 16, false); });
}

BENCHMARK (drawingKnob)->Unit (benchmark::kMicrosecond);
BENCHMARK (drawingKeyFace)->Unit (benchmark::kMicrosecond);
BENCHMARK (drawingKeyboardStrip)->Unit (benchmark::kMicrosecond);
BENCHMARK (drawingLogoFromCache)->Unit (benchmark::kMicrosecond);
BENCHMARK (drawingMainPanel)->Unit (benchmark::kMicrosecond);
