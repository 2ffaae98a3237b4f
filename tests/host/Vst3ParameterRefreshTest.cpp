#include "engine/OrvoAudioProcessor.h"
#include "tests/host/HostedPlugin.h"
#include "tests/support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr int parameterCount = pluginParameterCount;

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

// A host that keeps the plug-in's edits back and passes them on to the processor when told to, as a
// loaded host may do long after it heard them.
struct DelayingHost : EditsHeard
{
    explicit DelayingHost (juce::AudioPluginInstance& hosted) :
        instance (hosted)
    {
        for (int i = 0; i < parameterCount; ++i)
            instance.getParameters()[i]->addListener (this);
    }

    ~DelayingHost() override
    {
        for (int i = 0; i < parameterCount; ++i)
            instance.getParameters()[i]->removeListener (this);
    }

    // JUCE's host hands these to the processor at the next block and to the controller from its
    // message loop.
    void passOnKeptEdits()
    {
        for (size_t i = 0; i < kept.size(); ++i)
            instance.getParameters()[(int) i]->setValue (kept[i]);
    }

    void keepEditsHeardSoFar()
    {
        kept.clear();

        for (auto& v : value)
            kept.push_back (v.load());
    }

    juce::AudioProcessorParameter& parameter (int index) { return *instance.getParameters()[index]; }

    juce::AudioPluginInstance& instance;
    std::vector<float> kept;
};

void runHostLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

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

// The refresh tells the host the values of the moment; a state restored after that must survive the
// host passing those values back late, in whichever order the blocks and the host's message loop
// come. "A: Note 6" (5), "A: Octave Max" (13) and "Transpose" (60) differ from the restored state.
TEST (Vst3ParameterRefresh, ValuesToldBeforeARestoreNeverUndoIt)
{
    enum class Step
    {
        restore,
        passOn,
        block,
        hostLoop,
        hostEdit
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };

    const std::vector<Case> cases {
        { "passed on late, at the next block", { Step::restore, Step::passOn, Step::block } },
        { "passed on after more blocks", { Step::restore, Step::block, Step::block, Step::block, Step::passOn, Step::block } },
        { "passed on to the controller, no block", { Step::restore, Step::passOn, Step::hostLoop } },
        { "passed on before the restore", { Step::passOn, Step::block, Step::restore, Step::block } },
        { "the host's own edit after them", { Step::restore, Step::passOn, Step::block, Step::hostEdit, Step::block } },
    };

    // Transpose -12, neither the told nor the restored value.
    constexpr float ownTranspose = 0.25f;

    const std::array<int, 3> changed { 5, 13, 60 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        HostedPlugin plugin;
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;

        juce::MemoryBlock restored;
        plugin.instance->getStateInformation (restored);
        auto expected = parametersRestoredFrom (restored);
        ASSERT_EQ (expected.size(), (size_t) parameterCount);

        for (auto index : changed)
            plugin.instance->getParameters()[index]->setValueNotifyingHost (expected[(size_t) index] > 0.5f ? 0.0f : 1.0f);

        DelayingHost host (*plugin.instance);
        StoppedTransport transport (*plugin.instance);
        transport.block();
        ASSERT_TRUE (host.allHeard.wait (10000)) << host.parametersHeard.load() << " of " << parameterCount << " heard";
        host.keepEditsHeardSoFar();

        for (auto index : changed)
            ASSERT_NE (host.kept[(size_t) index], expected[(size_t) index]) << "the host heard the changed value";

        for (auto step : c.steps)
        {
            switch (step)
            {
                case Step::restore:
                    plugin.instance->setStateInformation (restored.getData(), (int) restored.getSize());
                    break;
                case Step::passOn:
                    host.passOnKeptEdits();
                    break;
                case Step::block:
                    transport.block();
                    break;
                case Step::hostLoop:
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
                    break;
                case Step::hostEdit:
                    host.parameter (60).setValue (ownTranspose);
                    expected[60] = ownTranspose;
                    break;
            }
        }

        juce::MemoryBlock saved;
        plugin.instance->getStateInformation (saved);
        const auto after = parametersRestoredFrom (saved);
        ASSERT_EQ (after.size(), (size_t) parameterCount);

        for (int i = 0; i < parameterCount; ++i)
            EXPECT_EQ (after[(size_t) i], expected[(size_t) i]) << host.parameter (i).getName (100);
    }
}

// Host automation turns FREEZE off and a note key back after a restore that turned them on: only
// within moments of a restore that came within moments of the tell is that taken for the echo of
// the told values. The host's message loop runs throughout, as a host's does.
TEST (Vst3ParameterRefresh, HostEditsOfTheToldValuesStandOnceTheMomentsArePast)
{
    struct Case
    {
        const char* name;
        int blocksBeforeRestore;
        int msBeforeRestore;
        int msAfterRestore;
        bool refused;
    };

    const Case cases[] {
        { "restored at once, edited at once: the echo", 0, 0, 0, true },
        { "restored at once, edited 5.2 s later with no blocks", 0, 0, 5200, false },
        { "restored once the host caught up, edited at once", 8, 2100, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        HostedPlugin plugin;
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        const auto freeze = indexNamed (*plugin.instance, "Freeze");
        const auto noteKey = indexNamed (*plugin.instance, "A: Note 3");
        ASSERT_GE (freeze, 0);
        ASSERT_GE (noteKey, 0);

        const auto toldNote = plugin.instance->getParameters()[noteKey]->getValue();
        const auto restored = stateWith ({ { freeze, 1.0f }, { noteKey, 1.0f - toldNote } });
        ASSERT_GT (restored.getSize(), 0u);

        DelayingHost host (*plugin.instance);
        StoppedTransport transport (*plugin.instance);
        transport.block();
        ASSERT_TRUE (host.allHeard.wait (10000));
        ASSERT_EQ (host.value[(size_t) freeze].load(), 0.0f);

        for (int i = 0; i < c.blocksBeforeRestore; ++i)
            transport.block();

        runHostLoop (c.msBeforeRestore);
        plugin.instance->setStateInformation (restored.getData(), (int) restored.getSize());
        runHostLoop (c.msAfterRestore);

        host.parameter (freeze).setValue (0.0f);
        host.parameter (noteKey).setValue (toldNote);
        runHostLoop (200);
        transport.block();

        juce::MemoryBlock saved;
        plugin.instance->getStateInformation (saved);
        const auto after = parametersRestoredFrom (saved);
        ASSERT_EQ (after.size(), (size_t) parameterCount);
        EXPECT_EQ (after[(size_t) freeze], c.refused ? 1.0f : 0.0f);
        EXPECT_EQ (after[(size_t) noteKey], c.refused ? 1.0f - toldNote : toldNote);
    }
}

// The host hands the told values back on its audio thread while the restore runs on its message
// thread: whether they land before, during or after the restore, the restore stands.
TEST (Vst3ParameterRefresh, ValuesToldRacingTheRestoreNeverUndoIt)
{
    const std::array<int, 3> changed { 5, 13, 60 };

    for (int attempt = 0; attempt < 20; ++attempt)
    {
        SCOPED_TRACE (attempt);

        HostedPlugin plugin;
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;

        juce::MemoryBlock restored;
        plugin.instance->getStateInformation (restored);
        const auto expected = parametersRestoredFrom (restored);
        ASSERT_EQ (expected.size(), (size_t) parameterCount);

        for (auto index : changed)
            plugin.instance->getParameters()[index]->setValueNotifyingHost (expected[(size_t) index] > 0.5f ? 0.0f : 1.0f);

        DelayingHost host (*plugin.instance);
        StoppedTransport transport (*plugin.instance);
        transport.block();
        ASSERT_TRUE (host.allHeard.wait (10000));
        host.keepEditsHeardSoFar();

        std::atomic<bool> go { false };
        std::thread audio ([&]
                           {
            while (! go.load())
                std::this_thread::yield();

            host.passOnKeptEdits();
            transport.block(); });

        go = true;
        plugin.instance->setStateInformation (restored.getData(), (int) restored.getSize());
        audio.join();

        // What the host passed on to the controller arrives from its message loop.
        runHostLoop (100);
        transport.block();

        juce::MemoryBlock saved;
        plugin.instance->getStateInformation (saved);
        const auto after = parametersRestoredFrom (saved);
        ASSERT_EQ (after.size(), (size_t) parameterCount);

        for (auto index : changed)
            EXPECT_EQ (after[(size_t) index], expected[(size_t) index]) << host.parameter (index).getName (100);
    }
}
