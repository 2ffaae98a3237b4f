#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The usage notes shown in the about window; lines end with a single line feed. Built when the
// program or module starts, read-only afterwards.
extern const juce::String helpText;

// The about window's content: the logo on a dark gradient with a violet-to-cyan rule under it,
// and the usage notes in a read-only, scrolling text box below. 820 x 760 when built. Message
// thread only.
class AboutComponent : public juce::Component
{
public:
    explicit AboutComponent (float textSize);
    ~AboutComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextEditor& getTextBox() noexcept { return textBox; }

private:
    juce::Image logo;
    juce::TextEditor textBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};
} // namespace ui
