#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The 88-key strip (MIDI notes 21 to 108) whose sounding keys light up with a glow, and the key
// shapes and layers it is drawn from. Message thread, stateless.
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

// A cleared ARGB image of bounds' size; painter draws in the caller's coordinates, in white.
juce::Image renderGlowLayer (juce::Rectangle<int> bounds, const std::function<void (juce::Graphics&)>& painter);

// The layer's shapes as a 12-pixel blur in colour, placed at bounds.
void drawBlurredLayer (juce::Graphics& g, const juce::Image& layer, juce::Rectangle<int> bounds, juce::Colour colour);
} // namespace ui
