#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host's window around a plug-in's view, with the system's own title bar.
struct HostWindow : juce::DocumentWindow
{
    explicit HostWindow (juce::AudioProcessorEditor* editor) :
        juce::DocumentWindow ("host", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (editor, true);
        setVisible (true);
    }
};
