#pragma once

#include "ui/DrawingPrimitives.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace editor
{
// What the main view draws the same way frame after frame: the panel with its plates for one view
// size, and the light around a button that stays lit. Message thread only. Pixels match drawing
// the same thing directly (within rounding); disabled, everything is drawn directly.
class MainViewCache
{
public:
    // Draws the static layer of a view of that size, built by painter when the size (or the
    // display scale) changed since the last build. The painter must cover the view with opaque
    // pixels: the layer is kept without alpha, so that drawing it is a copy.
    void drawLayer (juce::Graphics& g, juce::Rectangle<int> viewBounds, const std::function<void (juce::Graphics&)>& painter);

    // Draws what painter draws over the layer in area, kept per state (for example a lamp lit
    // or not) until the layer changes. Call after drawLayer.
    void drawOverLayer (juce::Graphics& g, juce::Rectangle<int> area, int state, const std::function<void (juce::Graphics&)>& painter);

    // drawButtonLed around the button, with its two blurred outlines kept per button size.
    void drawButtonLight (juce::Graphics& g, const juce::Component& button, juce::Colour colour, float level);

    void invalidate();

    bool enabled = true;

private:
    juce::Image layer;
    juce::Rectangle<int> layerBounds;
    float layerScale = 0.0f;

    static void drawMaskPart (juce::Graphics& g, const ui::GlowMask& mask, juce::Point<int> offset, juce::Colour colour);

    std::map<std::pair<int, int>, juce::Image> patches; // by area's x and state

    struct LightMasks
    {
        ui::GlowMask wide, narrow;
    };

    // By button size; the masks sit at a button placed at the origin.
    std::map<std::pair<int, int>, LightMasks> lights;
};
} // namespace editor
