#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
// A knob's (or slider's) attachment to its parameter: the framework's slider attachment, which
// opens the host gesture when a drag starts and closes it on release, and which here also closes
// it when the attachment goes mid-drag (the host closes the window). A host that never sees the
// end keeps the parameter in touch mode. Declare it after the slider it binds, so that it goes
// first. Message thread only.
class KnobAttachment
{
public:
    KnobAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Slider& slider);
    ~KnobAttachment();

private:
    juce::Slider& slider;
    juce::RangedAudioParameter& parameter;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (KnobAttachment)
};
} // namespace ui
