#pragma once

#include "ui/render/BlurredMask.h"
#include "ui/render/PixelPicture.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>

// The 88-key strip (MIDI notes 21 to 108) whose sounding keys light up with a glow, and the key
// shapes and layers it is drawn from. Message thread; only KeyboardStripCache keeps anything
// between paints.
namespace ui
{
// litLevel maps a note to its light: 0 or less dark, 0.999 or more fully lit. It is asked several
// times per key and must answer the same each time; it must not be empty.
void drawKeyboardStrip (juce::Graphics& g,
                        juce::Rectangle<float> rect,
                        const std::function<float (int)>& litLevel,
                        juce::Colour colour);

bool isBlackKey (int note);

// A key outline: square top corners, rounded bottom corners.
juce::Path makeKeyPath (juce::Rectangle<float> rect, float radius);

void drawWhiteKey (juce::Graphics& g, juce::Rectangle<float> rect, float lit, juce::Colour colour);
void drawBlackKey (juce::Graphics& g, juce::Rectangle<float> rect, float lit, juce::Colour colour);

// drawKeyboardStrip with the same pixels (within 1/255 a channel), for a strip with at most one
// lit key: the unlit keys are kept as opaque images per strip rectangle, the black keys' shadow
// and each key's glow as coloured layers, so that a paint copies them and redraws only the keys
// a glow reaches. The unlit keys are kept at the display's pixel density. A rectangle not on
// whole units, or several lit keys, draw uncached. Message thread only, like the painting that
// owns it.
class KeyboardStripCache
{
public:
    KeyboardStripCache();
    ~KeyboardStripCache();

    void draw (juce::Graphics& g, juce::Rectangle<float> rect, const std::function<float (int)>& litLevel, juce::Colour colour);

private:
    using Glow = KeptGlow;

    const Glow& glowOf (int note, juce::Rectangle<float> keyBounds, juce::Colour colour);

    struct Layout;
    std::unique_ptr<Layout> layoutKept; // for cachedRect

    juce::Rectangle<float> cachedRect;
    juce::Rectangle<int> interior, layerArea;
    PixelPicture whites, shaded, unlit; // the interior: case and white keys, then the shadow, then the black keys
    Glow shadow;
    std::map<std::pair<int, juce::uint32>, Glow> glows; // by note and colour
};

// A cleared ARGB image of bounds' size; painter draws in the caller's coordinates, in white.
juce::Image renderGlowLayer (juce::Rectangle<int> bounds, const std::function<void (juce::Graphics&)>& painter);

// The layer's shapes as a 12-pixel blur in colour, placed at bounds.
void drawBlurredLayer (juce::Graphics& g, const juce::Image& layer, juce::Rectangle<int> bounds, juce::Colour colour);
} // namespace ui
