#pragma once

#include "tests/support/FakePlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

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

// The plug-in's own parameters come first in the host's list; the wrapper's follow them.
constexpr int pluginParameterCount = 64;

// Blocks on a stopped transport, so that JUCE's plug-in side also takes edits through its controller.
struct StoppedTransport
{
    explicit StoppedTransport (juce::AudioPluginInstance& hosted) :
        instance (hosted)
    {
        playHead.isPlaying = false;
        instance.setPlayHead (&playHead);
        instance.prepareToPlay (48000.0, 512);
    }

    ~StoppedTransport()
    {
        instance.releaseResources();
        instance.setPlayHead (nullptr);
    }

    void block()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    juce::AudioPluginInstance& instance;
    FakePlayHead playHead;
};

// Plain values of the plug-in's own parameters as a fresh instance restores them from a state.
inline std::vector<float> parametersRestoredFrom (const juce::MemoryBlock& state)
{
    HostedPlugin fresh;
    std::vector<float> values;

    if (fresh.instance == nullptr)
        return values;

    fresh.instance->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < pluginParameterCount; ++i)
        values.push_back (fresh.instance->getParameters()[i]->getValue());

    return values;
}

// The state of a fresh instance after a host set some of its parameters (index, normalised value).
inline juce::MemoryBlock stateWith (const std::vector<std::pair<int, float>>& values)
{
    HostedPlugin other;
    juce::MemoryBlock state;

    if (other.instance == nullptr)
        return state;

    for (const auto& [index, value] : values)
        other.instance->getParameters()[index]->setValue (value);

    StoppedTransport transport (*other.instance);
    transport.block();
    other.instance->getStateInformation (state);
    return state;
}

inline int indexNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter->getParameterIndex();

    return -1;
}
