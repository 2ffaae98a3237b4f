#pragma once

#include "ui/DrawingPrimitives.h"
#include "ui/render/KeptPixels.h"
#include "ui/render/PixelPicture.h"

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
    // Draws the static layer of the view, built by painter when the view's size or its pixel
    // grid (the display's scale) changed since the last build. The painter must cover the view
    // with opaque pixels: the layer is kept without alpha, so that drawing it is a copy.
    void drawLayer (juce::Graphics& g, const juce::Component& view, const std::function<void (juce::Graphics&)>& painter);

    // Draws what painter draws over the layer in area, kept per state (for example a lamp lit
    // or not) until the layer changes. Call after drawLayer in the same paint, before drawing
    // anything else in area.
    void drawOverLayer (juce::Graphics& g, juce::Rectangle<int> area, int state, const std::function<void (juce::Graphics&)>& painter);

    // drawButtonLed around the button, with its two blurred outlines kept per button size.
    void drawButtonLight (juce::Graphics& g, const juce::Component& button, juce::Colour colour, float level);

    // Text over the panel (a caption, a readout) in font and colour, kept per text, font, colour
    // and place with the pixels under it: the refresh repaints the sections around it however
    // little of them changed.
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification, const juce::Font& font, juce::Colour colour);

    void invalidate();

    bool enabled = true;

private:
    ui::PixelPicture layer;
    ui::KeptPixels texts { 96 };

    static void drawMaskPart (juce::Graphics& g, const ui::GlowMask& mask, juce::Point<int> offset, juce::Colour colour);

    std::map<std::pair<int, int>, ui::PixelPicture> patches; // by area's position and state

    struct LightMasks
    {
        ui::GlowMask wide, narrow;
    };

    // By button size; the masks sit at a button placed at the origin.
    std::map<std::pair<int, int>, LightMasks> lights;

    struct KeptGlowPicture
    {
        ui::PixelPicture picture;
        juce::Colour colour;
        juce::Colour lastDrawn; // a picture is made for a colour drawn twice in a row
    };

    struct KeptLight
    {
        KeptGlowPicture wide, narrow;
    };

    // On a scaled display, by the place of the light's picture (one per button).
    std::map<std::pair<int, int>, KeptLight> keptLights;
};
} // namespace editor
