#pragma once

#include "ui/render/BlurredMask.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The small routines the hardware look is built from. Each draws at once into g, in its current
// coordinates, leaves g's current colour or gradient changed and closes every clip, transform and
// layer it opens. Message thread only; nothing is kept between calls.
namespace ui
{
// The component property that carries a button's light level, made once rather than at each paint.
inline const juce::Identifier litAmountProperty { "litAmt" };

// The button's "litAmt" property, or 1 / 0 from its toggle state when it has none. Not clamped.
float getLitAmount (const juce::Button& button);

// The path's shape blurred by radius pixels in colour, centred on the path. Skipped when the
// offscreen layer would be larger than 4096 pixels either way.
void drawGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius);

// drawGlow's pixels, with the glows of the last few shapes kept (for texts that come back).
void drawRecentGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius);

// The blurred shape behind drawGlow, in one channel, with the position of its top-left corner.
// The image is invalid when the glow is skipped.
struct GlowMask
{
    juce::Image image;
    juce::Point<float> origin;
};

GlowMask makeGlowMask (const juce::Path& path, int radius);

// Paints a mask in colour (its alpha scales the whole halo): drawGlow's pixels.
void drawGlowMask (juce::Graphics& g, const GlowMask& mask, juce::Colour colour);

// drawGlow for a shape that is painted again and again: the blur is redone only when the path
// (other than by a move of whole units) or the radius changes, the colouring only when the colour
// or the place does; a paint copies the coloured glow.
// Message thread.
class GlowCache
{
public:
    void draw (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius);

private:
    juce::Path cachedPath;
    int cachedRadius = -1;
    KeptGlow glow;
};

// The brushed-metal main panel (isSection false) or a section plate (true).
void drawPanel (juce::Graphics& g, juce::Rectangle<float> rect, float cornerRadius, bool isSection);

void drawInsetWell (juce::Graphics& g, juce::Rectangle<float> rect, float cornerRadius);

// angleDegrees turns the slot clockwise from horizontal.
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float angleDegrees, float diameter);

// level 0..1 fades the lens and its halo in; the body is always drawn.
void drawLed (juce::Graphics& g, juce::Point<float> centre, float level, juce::Colour colour, float diameter);

// The light a lit button throws around itself; drawn by the button's parent, in its coordinates.
void drawButtonLed (juce::Graphics& g, const juce::Component& button, juce::Colour colour, float level, float cornerRadius);

// The two glows of drawButtonLed around the button's outline at a light level (clamped to 1);
// none at or below 0.01.
struct ButtonLedGlows
{
    static constexpr int wideRadius = 15, narrowRadius = 6;
    bool lit = false;
    juce::Colour wide, narrow;
};

ButtonLedGlows getButtonLedGlows (juce::Colour colour, float level);

// Text in g's current font with a dark drop shadow.
void drawShadowedText (juce::Graphics& g,
                       const juce::String& text,
                       juce::Rectangle<int> area,
                       juce::Justification justification,
                       juce::Colour colour);

// Text in g's current font over a soft glow of its own glyphs.
void drawGlowText (juce::Graphics& g,
                   const juce::String& text,
                   juce::Rectangle<int> area,
                   juce::Justification justification,
                   juce::Colour colour,
                   int glowRadius);

// Inner glow fading inward from the edge of a rounded display.
void drawRoundedOutline (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour, float level);
} // namespace ui
