#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace editor
{
// The hardware look for the menu key, whose text "⋯" (U+22EF) the interface font cannot show: the
// key itself is the hardware look-and-feel's, the three dots are drawn in the key's text colour.
class MenuKeyLook : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};
} // namespace editor
