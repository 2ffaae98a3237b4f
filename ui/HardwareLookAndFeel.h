#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The one look-and-feel of the window: the embedded interface font as the default sans-serif
// typeface, and text buttons, toggle buttons, combo boxes, sliders and popup-menu section headers
// drawn as hardware. Everything else is LookAndFeel_V4's.
//
// Buttons talk to it through two component properties, both written and read on the message
// thread: "litAmt" (a number 0..1, the light level; written by the animated button, read through
// getLitAmount) and "fontSize" (text height in pixels; values of 0 or less count as missing). A
// label with a "fontSize" keeps its own font at that height; other labels get a plain font that
// fits their height.
class HardwareLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // With the embedded interface font.
    HardwareLookAndFeel();
    // With the given TrueType data (copied); when it is no usable font, text stays in the
    // framework's default sans-serif typeface.
    HardwareLookAndFeel (const void* fontData, size_t fontDataSize);
    ~HardwareLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

private:
    JUCE_DECLARE_NON_COPYABLE (HardwareLookAndFeel)
};

// The process's one instance, built on first call (thread-safe) and destroyed at program or module
// exit. The editor installs it as the desktop's default look-and-feel.
HardwareLookAndFeel& getHardwareLookAndFeel();
} // namespace ui
