#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeMidiDevice.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

namespace
{
// A processor playing notes of a whole bar at 120 BPM on the host's transport, on one output.
struct Playing
{
    Playing (juce::AudioProcessor::WrapperType type, const char* output) :
        processor (makeProcessor (type))
    {
        if (output != nullptr)
        {
            devices.attachTo (processor->midiOutputPort);
            processor->setOutput (output);
        }

        setPlainValue (*processor, "lengthSync", 2.0f);
        playHead = &runner.attachPlayHead();
        // As a plug-in wrapper sizes the buffer it hands the processor.
        midi.ensureSize (2048);
    }

    // Runs until a note sounds and a few blocks after.
    void untilANoteSounds()
    {
        for (int i = 0; i < 200 && processor->soundingNote.load() < 0; ++i)
            runner.runBlock();

        runner.run (3);
    }

    std::vector<juce::MidiMessage> bypassedBlock (const juce::MidiBuffer& incoming, std::size_t& allocations)
    {
        midi.clear();
        midi.addEvents (incoming, 0, -1, 0);

        {
            AllocationCounter counter;
            processor->processBlockBypassed (runner.buffer, midi);
            allocations += counter.count();
        }

        std::vector<juce::MidiMessage> messages;

        for (const auto metadata : midi)
            messages.push_back (metadata.getMessage());

        return messages;
    }

    int heldVoices() const
    {
        int held = 0;

        for (const auto& voice : processor->synth.voices)
            held += voice.note >= 0 ? 1 : 0;

        return held;
    }

    FakeMidiDevices devices { { "dev-1" } };
    std::unique_ptr<OrvoAudioProcessor> processor;
    ProcessorRunner runner { *processor, 48000.0, 512 };
    FakePlayHead* playHead = nullptr;
    juce::MidiBuffer midi;
};

juce::StringArray describe (const std::vector<juce::MidiMessage>& messages)
{
    juce::StringArray lines;

    for (const auto& m : messages)
        lines.add (m.getDescription());

    return lines;
}
} // namespace

// The host bypasses the plug-in while a note sounds: the note ends on the output it went to as a
// transport stop would end it, the incoming MIDI passes on after that, nothing new starts while
// bypassed, and the first block after bypass goes on as the first block after a stop.
TEST (Bypass, EndsEveryNoteItStartedOnEveryOutputAsAStopDoes)
{
    struct Case
    {
        const char* name;
        juce::AudioProcessor::WrapperType type;
        const char* output;
    };

    const Case cases[] {
        { "plug-in, MIDI to the host", juce::AudioProcessor::wrapperType_VST3, nullptr },
        { "plug-in, internal instrument", juce::AudioProcessor::wrapperType_VST3, "synth:organ" },
        { "MIDI output device", juce::AudioProcessor::wrapperType_Undefined, "dev-1" },
    };

    juce::MidiBuffer incoming;
    incoming.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), 0);
    incoming.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 40);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The same processor stopped instead of bypassed, for what a stop sends.
        Playing bypassed (c.type, c.output), stopped (c.type, c.output);
        bypassed.untilANoteSounds();
        stopped.untilANoteSounds();
        ASSERT_GE (bypassed.processor->soundingNote.load(), 0);

        const auto internal = c.output != nullptr && juce::String (c.output).startsWith ("synth");
        EXPECT_EQ (bypassed.heldVoices(), internal ? 1 : 0);

        // The device puts each block's events out at their time from the block on; the blocks
        // here come faster than that, so the last ones are let fall due first.
        juce::Thread::sleep (30);

        stopped.playHead->isPlaying = false;
        const auto stopEvents = messagesOf (stopped.runner.runBlock());
        ASSERT_EQ (stopEvents.size(), 3u);

        std::vector<juce::MidiMessage> passedOn;

        for (const auto metadata : incoming)
            passedOn.push_back (metadata.getMessage());

        std::size_t allocations = 0;
        auto expected = stopEvents;
        expected.insert (expected.end(), passedOn.begin(), passedOn.end());

        EXPECT_EQ (describe (bypassed.bypassedBlock (incoming, allocations)), describe (expected));
        EXPECT_EQ (bypassed.processor->soundingNote.load(), -1);
        EXPECT_EQ (bypassed.heldVoices(), 0);

        // Bypassed for a second of a playing transport: nothing starts, the incoming MIDI passes.
        for (int i = 0; i < 94; ++i)
        {
            EXPECT_EQ (describe (bypassed.bypassedBlock (incoming, allocations)), describe (passedOn));
            EXPECT_EQ (bypassed.runner.buffer.getMagnitude (0, bypassed.runner.buffer.getNumSamples()), 0.0f);
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (bypassed.heldVoices(), 0);

        if (c.type == juce::AudioProcessor::wrapperType_Undefined)
        {
            int sent = 0;

            for (const auto& entry : bypassed.devices.entries ("block"))
                sent += entry.numEvents;

            ASSERT_TRUE (bypassed.devices.waitUntilDelivered (sent));
            EXPECT_EQ (notesLeftSounding (bypassed.devices.wire ("dev-1")), juce::StringArray());
        }

        stopped.playHead->isPlaying = true;
        EXPECT_EQ (describe (messagesOf (bypassed.runner.runBlock())), describe (messagesOf (stopped.runner.runBlock())));
    }
}
