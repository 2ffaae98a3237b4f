#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loads the freshly built bundle as a host would; one instance per object.
struct HostedPlugin
{
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;

    HostedPlugin()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, ORVO_VST3_BUNDLE);

        if (found.size() == 1)
        {
            description = *found.getFirst();
            instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        }
    }
};
