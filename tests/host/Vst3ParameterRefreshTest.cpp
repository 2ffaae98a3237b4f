#include "engine/OrvoAudioProcessor.h"
#include "tests/host/HostedPlugin.h"
#include "tests/support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

namespace
{
constexpr int parameterCount = 64;

// Counts the edits that the plug-in sends its host, per parameter, with the last value heard. The
// plug-in sends them from its own message thread.
struct EditsHeard : juce::AudioProcessorParameter::Listener
{
    std::array<std::atomic<int>, parameterCount> count {};
    std::array<std::atomic<float>, parameterCount> value {};
    std::atomic<int> parametersHeard { 0 };
    juce::WaitableEvent allHeard;

    void parameterValueChanged (int index, float newValue) override
    {
        if (index < 0 || index >= parameterCount)
            return;

        value[(size_t) index] = newValue;

        if (count[(size_t) index]++ == 0 && ++parametersHeard == parameterCount)
            allHeard.signal();
    }

    void parameterGestureChanged (int, bool) override {}
};

void runOneBlock (juce::AudioPluginInstance& instance)
{
    FakePlayHead playHead;
    instance.setPlayHead (&playHead);
    instance.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
    instance.setPlayHead (nullptr);
}
} // namespace

// A host builds its controls from the declared defaults; a new instance plays factory preset 0.
TEST (Vst3ParameterRefresh, HostHearsTheValuesOfANewInstanceOnceItRuns)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    ASSERT_GE (plugin.instance->getParameters().size(), parameterCount);

    EditsHeard heard;

    for (int i = 0; i < parameterCount; ++i)
        plugin.instance->getParameters()[i]->addListener (&heard);

    runOneBlock (*plugin.instance);
    const auto complete = heard.allHeard.wait (10000);

    for (int i = 0; i < parameterCount; ++i)
        plugin.instance->getParameters()[i]->removeListener (&heard);

    plugin.instance->releaseResources();
    ASSERT_TRUE (complete) << heard.parametersHeard.load() << " of " << parameterCount << " parameters heard";

    OrvoAudioProcessor reference;

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto* expected = reference.getParameters()[i];
        EXPECT_EQ (heard.count[(size_t) i].load(), 1) << expected->getName (100);
        EXPECT_FLOAT_EQ (heard.value[(size_t) i].load(), expected->getValue()) << expected->getName (100);
    }

    // "A: Note 6" is on by default and off in preset 0: the host heard the live value.
    EXPECT_EQ (heard.value[5].load(), 0.0f);
}

// A host that restored a state knows its values; an edit sent later would be applied after them.
TEST (Vst3ParameterRefresh, HostHearsNothingAfterItRestoredAState)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    juce::MemoryBlock state;
    plugin.instance->getStateInformation (state);
    plugin.instance->setStateInformation (state.getData(), (int) state.getSize());

    EditsHeard heard;

    for (int i = 0; i < parameterCount; ++i)
        plugin.instance->getParameters()[i]->addListener (&heard);

    runOneBlock (*plugin.instance);

    // The refresh looks for the first block every tenth of a second.
    heard.allHeard.wait (500);

    for (int i = 0; i < parameterCount; ++i)
        plugin.instance->getParameters()[i]->removeListener (&heard);

    plugin.instance->releaseResources();
    EXPECT_EQ (heard.parametersHeard.load(), 0);
}
