#pragma once

#include <juce_graphics/juce_graphics.h>

// Gradients and see-through colours shared by the drawing routines and the widgets.
namespace ui
{
// Fully transparent white and black: the far ends of sheens and shades, so that a gradient fades
// out without darkening (white) or lightening (black) on its way.
inline const juce::Colour clearWhite { 0x00ffffff };
inline const juce::Colour clearBlack { 0x00000000 };

// top at (x, y) to bottom at (x, bottom) of r.
inline juce::ColourGradient verticalGradient (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r)
{
    return { top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false };
}

// from at start to to at end.
inline juce::ColourGradient linearGradient (juce::Colour from, juce::Point<float> start, juce::Colour to, juce::Point<float> end)
{
    return { from, start, to, end, false };
}

// inner at centre, reaching outer at the distance of edge from centre.
inline juce::ColourGradient radialGradient (juce::Colour inner, juce::Point<float> centre, juce::Colour outer, juce::Point<float> edge)
{
    return { inner, centre, outer, edge, true };
}
} // namespace ui
