#pragma once

#include <juce_graphics/juce_graphics.h>

// Display screens and the level meter. Message thread, stateless; each leaves g's current fill
// changed and closes the clips it opens.
namespace ui
{
// A screen is drawScreen, then its content, then drawScreenGlass over the same rectangle.
void drawScreen (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour tint);
void drawScreenGlass (juce::Graphics& g, juce::Rectangle<float> rect);

// Twelve segments lit from the bottom by level 0..1: nine green, two amber, one red.
void drawLevelMeter (juce::Graphics& g, juce::Rectangle<float> rect, float level);
} // namespace ui
