#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
// A font of the look-and-feel's default typeface (default sans-serif name, style "Regular") at the
// given height; once the hardware look-and-feel is the default, that is the interface font. These
// stand for JUCE 8's juce::Font (juce::FontOptions (height)) and its "Bold" style, which JUCE 7
// spells juce::Font (height, style flags); every font of the kit is made here.
inline juce::Font makeFont (float height)
{
    return juce::Font (height);
}

inline juce::Font makeBoldFont (float height)
{
    return makeFont (height).boldened();
}
} // namespace ui
