#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace ui
{
// A widget's binding to its parameter that costs the window nothing per change from the host: a
// change made on the message thread (a click, a typed value, a host editing from its window) is
// shown at once, as juce::ParameterAttachment shows it; a change from any other thread (a host's
// automation arrives on its audio thread, up to every block) only marks the binding, and the
// owner's refresh shows the latest value once with update(). No message is posted per change.
class DeferredAttachment : private juce::AudioProcessorParameter::Listener
{
public:
    // onChange receives the value in the parameter's own range, on the message thread.
    DeferredAttachment (juce::RangedAudioParameter& parameter, std::function<void (float)> onChange);
    ~DeferredAttachment() override;

    // Shows the current value now.
    void sendInitialUpdate();

    // Shows the latest value when the parameter changed off the message thread since the last
    // call; returns whether it did. Message thread.
    bool update();

    // A host gesture from the widget, in the parameter's own range; nothing is sent when the
    // parameter already holds the value.
    void setValueAsCompleteGesture (float value);
    void beginGesture();
    void setValueAsPartOfGesture (float value);
    void endGesture();

    juce::RangedAudioParameter& getParameter() const { return parameter; }

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void show();

    juce::RangedAudioParameter& parameter;
    std::function<void (float)> onChange;
    // Set by whichever thread changes the parameter off the message thread; cleared by update().
    std::atomic<bool> changedElsewhere { false };

    JUCE_DECLARE_NON_COPYABLE (DeferredAttachment)
};

// A combo box bound to a choice parameter, as juce::ComboBoxParameterAttachment binds it, with
// host changes off the message thread shown at the owner's update(). Declare it after the box.
class ChoiceBoxAttachment : private juce::ComboBox::Listener
{
public:
    ChoiceBoxAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::ComboBox& box);
    ~ChoiceBoxAttachment() override;

    bool update() { return attachment != nullptr && attachment->update(); }

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void show (float value);

    juce::ComboBox& box;
    std::unique_ptr<DeferredAttachment> attachment; // none when the state has no such parameter
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (ChoiceBoxAttachment)
};

// A toggle button bound to a switch parameter, as juce::ButtonParameterAttachment binds it, with
// host changes off the message thread shown at the owner's update(). Declare it after the button.
class SwitchAttachment : private juce::Button::Listener
{
public:
    SwitchAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Button& button);
    ~SwitchAttachment() override;

    bool update() { return attachment.update(); }

private:
    void buttonClicked (juce::Button*) override;
    void show (float value);

    juce::Button& button;
    DeferredAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (SwitchAttachment)
};
} // namespace ui
