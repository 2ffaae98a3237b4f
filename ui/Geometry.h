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

// The index of the segment of a row of count segments, each size long, under a position along
// the row: truncated toward zero and clamped to the row, also for positions past either end or a
// row of no size.
inline int segmentIndex (float position, float size, int count)
{
    if (count <= 0 || ! (size > 0.0f))
        return 0;

    const auto index = position / size;
    if (! (index > 0.0f))
        return 0;

    return index >= (float) (count - 1) ? count - 1 : (int) index;
}
} // namespace ui
