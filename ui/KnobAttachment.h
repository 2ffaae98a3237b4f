#pragma once

#include "ui/DeferredAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
// A knob's (or slider's) attachment to its parameter, as the framework's slider attachment makes
// it: the slider takes the parameter's range, texts and default, a drag opens the host gesture and
// the release closes it, and here the attachment also closes it when it goes mid-drag (the host
// closes the window); a host that never sees the end keeps the parameter in touch mode. A host's
// change off the message thread is shown at the owner's update() (DeferredAttachment), so the knob
// and whatever repaints with it move once per refresh however often the host writes. Declare it
// after the slider it binds, so that it goes first. Message thread only.
class KnobAttachment : private juce::Slider::Listener
{
public:
    KnobAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Slider& slider);
    ~KnobAttachment() override;

    bool update() { return attachment.update(); }

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { attachment.beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { attachment.endGesture(); }
    void show (float value);

    juce::Slider& slider;
    DeferredAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (KnobAttachment)
};
} // namespace ui
