#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
// A font of the look-and-feel's default typeface (default sans-serif name, style "Regular") at the
// given height; once the hardware look-and-feel is the default, that is the interface font.
inline juce::Font makeFont (float height)
{
    return juce::Font (height);
}

inline juce::Font makeBoldFont (float height)
{
    return makeFont (height).boldened();
}
} // namespace ui
