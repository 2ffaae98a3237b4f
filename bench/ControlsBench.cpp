#include "bench/PaintLoop.h"
#include "engine/OrvoAudioProcessor.h"
#include "engine/Parameters.h"
#include "ui/AnimatedButton.h"
#include "ui/CurveSelector.h"
#include "ui/DrawingPrimitives.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/MorphBar.h"
#include "ui/Palette.h"
#include "ui/RestSelector.h"
#include "ui/SegmentedSelector.h"
#include "ui/TransportButton.h"

#include <benchmark/benchmark.h>

// Each control painted once, as the window paints it every 66 ms, at the size the window gives it
// at 920 x 738, into an ARGB image. The first paint (glows blurred and kept) happens before timing.

namespace
{
struct Setting
{
    Setting()
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&ui::getHardwareLookAndFeel());
    }

    ~Setting() { juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr); }

    void set (const juce::String& id, float plainValue)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    OrvoAudioProcessor processor;
};

void paintRepeatedly (benchmark::State& state, juce::Component& c, const std::function<void()>& beforePaint = {})
{
    bench::paintRepeatedly (state, c.getWidth(), c.getHeight(), [&] (juce::Graphics& g)
                            {
        if (beforePaint)
            beforePaint();
        c.paintEntireComponent (g, true); });
}
} // namespace

// The morph mode row with the editor's arrow labels (two from a fallback typeface), its middle key
// lit amber with two glows.
static void paintingSegmentedSelector (benchmark::State& state)
{
    Setting s;
    s.set ("morphMode", 1.0f);
    const juce::StringArray labels { juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B")),
                                     juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B \xe2\x86\xbb")),
                                     juce::String (juce::CharPointer_UTF8 ("A \xe2\x87\x84 B")) };
    ui::SegmentedSelector selector (*s.processor.parameters.getParameter ("morphMode"), labels, ui::morphColour);
    selector.setSize (298, 26);
    paintRepeatedly (state, selector);
}

// The rate mode column, 122 x 96, lit in the text colour.
static void paintingVerticalSelector (benchmark::State& state)
{
    Setting s;
    ui::SegmentedSelector selector (*s.processor.parameters.getParameter ("intervalMode"), timingModeNames, ui::textColour);
    selector.setVertical();
    selector.setSize (122, 96);
    paintRepeatedly (state, selector);
}

static void paintingCurveSelector (benchmark::State& state)
{
    Setting s;
    s.set ("morphCurve", 2.0f);
    ui::CurveSelector selector (*s.processor.parameters.getParameter ("morphCurve"), ui::morphColour);
    selector.setSize (298, 26);
    paintRepeatedly (state, selector);
}

// The FREEZE key, lit.
static void paintingAnimatedButton (benchmark::State& state)
{
    Setting s;
    ui::AnimatedButton button ("FREEZE");
    button.setSize (80, 26);
    button.setToggleState (true, juce::dontSendNotification);
    paintRepeatedly (state, button);
}

static void paintingTransportButton (benchmark::State& state)
{
    Setting s;
    ui::TransportButton button;
    button.setSize (76, 26);
    button.setToggleState (true, juce::dontSendNotification);
    paintRepeatedly (state, button);
}

// Scale A's rests, one resting.
static void paintingRestSelector (benchmark::State& state)
{
    Setting s;
    ui::RestSelector selector (s.processor, 'a', 0, ui::accentColourA);
    selector.setSize (267, 26);
    s.processor.currentRest = 2;
    paintRepeatedly (state, selector);
}

// The morph bar standing at 37.5 %: the thumb's glow comes from its cache.
static void paintingMorphBar (benchmark::State& state)
{
    Setting s;
    s.set ("morphPos", 37.5f);
    ui::MorphBar bar (s.processor);
    bar.setSize (298, 44);
    paintRepeatedly (state, bar);
}

// The morph bar under a running sweep: the thumb moves at every paint, so its glow is blurred anew.
static void paintingMorphBarSweeping (benchmark::State& state)
{
    Setting s;
    s.set ("autoSweep", 1.0f);
    ui::MorphBar bar (s.processor);
    bar.setSize (298, 44);
    double position = 0.0;
    paintRepeatedly (state, bar, [&]
                     {
        position = position >= 100.0 ? 0.0 : position + 0.37;
        s.processor.morphDisplay = position; });
}

BENCHMARK (paintingSegmentedSelector)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintingVerticalSelector)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintingCurveSelector)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintingAnimatedButton)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintingTransportButton)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintingRestSelector)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintingMorphBar)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintingMorphBarSweeping)->Unit (benchmark::kMicrosecond);

// The two halos of one lit key of the morph mode row, blurred at every paint as drawGlow does...
static void glowOfALitKey (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 298, 26, true);
    juce::Path face;
    face.addRoundedRectangle (102.3f, 3.0f, 93.3f, 20.0f, 4.0f);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        ui::drawGlow (g, face, ui::morphColour.withAlpha (0.45f), 11);
        ui::drawGlow (g, face, ui::morphColour.withAlpha (0.5f), 5);
        benchmark::ClobberMemory();
    }
}

// ...and from the cache the selectors keep.
static void glowOfALitKeyCached (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 298, 26, true);
    juce::Path face;
    face.addRoundedRectangle (102.3f, 3.0f, 93.3f, 20.0f, 4.0f);
    ui::GlowCache wide, narrow;
    for (auto _ : state)
    {
        juce::Graphics g (image);
        wide.draw (g, face, ui::morphColour.withAlpha (0.45f), 11);
        narrow.draw (g, face, ui::morphColour.withAlpha (0.5f), 5);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (glowOfALitKey)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowOfALitKeyCached)->Unit (benchmark::kMicrosecond);
