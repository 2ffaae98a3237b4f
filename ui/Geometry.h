#pragma once

#include <juce_graphics/juce_graphics.h>

// Shapes shared by the drawing routines.
namespace ui
{
// The rectangle on which one-pixel outlines are stroked.
inline juce::Rectangle<float> halfPixelRect (juce::Rectangle<float> r)
{
    return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f), juce::jmax (r.getHeight() - 1.0f, 0.0f) };
}

inline juce::Path roundedRectPath (juce::Rectangle<float> rect, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (rect, corner);
    return p;
}
} // namespace ui
