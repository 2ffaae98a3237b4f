#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
// The logo scaled to area's width (aspect kept, centred vertically) with a soft drop shadow. The
// shadowed image is cached at three times the size and rebuilt only when that size changes; one
// cache serves the whole process. Message thread only. A null logo draws nothing.
void drawLogo (juce::Graphics& g, const juce::Image& logo, juce::Rectangle<int> area);

// The cached, shadowed logo as last built by drawLogo (null before the first build).
juce::Image getCachedLogoImage();
} // namespace ui
