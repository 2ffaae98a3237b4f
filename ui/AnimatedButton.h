#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
// A text button whose light fades in and out with its toggle state instead of switching. The
// light is published as the component property "litAmt", from which the look-and-feel draws the
// key and its owner the glow behind it. Message thread only.
class AnimatedButton : public juce::TextButton,
                       public juce::Timer
{
public:
    explicit AnimatedButton (const juce::String& text);
    ~AnimatedButton() override;

    void buttonStateChanged() override;
    void timerCallback() override;

    // Called after every change of the light; the owner repaints what it draws from it.
    std::function<void()> onLitChange;

private:
    void publishLight();

    float litAmount = 0.0f;
    // The first state change sets the light without a fade.
    bool litInitialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedButton)
};
} // namespace ui
