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

// Whether font has a glyph of its own for c (blanks always count). A character the typeface
// lacks is drawn as the typeface's empty box. Answers are remembered; message thread only, as is
// drawTextWithFallback.
bool hasGlyphFor (const juce::Font& font, juce::juce_wchar c);

// One line of text in g's current font and colour, as juce::Graphics::drawText (area, justification,
// ellipsis when too long), except that characters the font lacks are taken from the first installed
// typeface of the same size and style that has them. JUCE 8 falls back this way by itself; JUCE 7
// draws boxes (the interface font has no loop or two-way arrows, which the morph mode keys show).
void drawTextWithFallback (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification);
} // namespace ui
