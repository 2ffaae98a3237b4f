#pragma once

#include <juce_graphics/juce_graphics.h>

// The two largest primitives: a hardware key face and a rotary knob. Message thread; both leave
// g's current fill changed. The knob keeps the blurred glows of its last few value arcs.
namespace ui
{
// The key face with its accent light faded in by lit (0..1); returns the colour for its label.
juce::Colour drawButtonFace (juce::Graphics& g,
                             juce::Rectangle<float> rect,
                             float lit,
                             juce::Colour accent,
                             bool highlighted,
                             bool down);

// A knob at value 0..1 over a 270-degree sweep; a bipolar knob's value arc starts at the top.
// valueCount: how many values the knob can show (0 for any), up to maxKeptKnobValues each kept.
constexpr int maxKeptKnobValues = 10;
void drawKnob (juce::Graphics& g, juce::Rectangle<float> rect, float value, juce::Colour colour, bool bipolar, int valueCount = 0);
} // namespace ui
