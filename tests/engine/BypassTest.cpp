#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeMidiDevice.h"
#include "tests/support/MidiReceiver.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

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
// bypassed, and the first block after bypass goes on as the first block after a stop, after the
// end of the incoming note.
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

        // Leaving bypass ends the incoming note that bypass passed on, ahead of the first notes.
        stopped.playHead->isPlaying = true;
        auto restarted = messagesOf (stopped.runner.runBlock());
        restarted.insert (restarted.begin(), juce::MidiMessage::noteOff (2, 64, (juce::uint8) 0));
        EXPECT_EQ (describe (messagesOf (bypassed.runner.runBlock())), describe (restarted));
    }
}

namespace
{
using juce::MidiMessage;

// A musician's keyboard on two channels through a bypassed plug-in: keys, pedals and bends left
// down or moved, others pressed and let go again while bypassed.
juce::MidiBuffer pressedWhileBypassed()
{
    juce::MidiBuffer midi;
    midi.addEvent (MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (MidiMessage::noteOn (2, 64, (juce::uint8) 90), 10);
    midi.addEvent (MidiMessage::controllerEvent (1, 64, 127), 20);
    midi.addEvent (MidiMessage::controllerEvent (2, 66, 127), 30);
    midi.addEvent (MidiMessage::controllerEvent (2, 67, 90), 40);
    midi.addEvent (MidiMessage::pitchWheel (2, 12000), 50);
    midi.addEvent (MidiMessage::noteOn (1, 62, (juce::uint8) 80), 60);
    midi.addEvent (MidiMessage::pitchWheel (1, 3000), 70);
    midi.addEvent (MidiMessage::controllerEvent (2, 64, 100), 80);
    // No channel message: a data byte with its top bit set.
    const juce::uint8 broken[] = { 0x91, 0xc8, 0x40 };
    midi.addEvent (broken, 3, 90);
    return midi;
}

juce::MidiBuffer closedWhileBypassed()
{
    juce::MidiBuffer midi;
    midi.addEvent (MidiMessage::noteOff (1, 62), 5);
    midi.addEvent (MidiMessage::controllerEvent (2, 67, 0), 6);
    midi.addEvent (MidiMessage::pitchWheel (1, 8192), 7);
    midi.addEvent (MidiMessage::controllerEvent (2, 64, 10), 8);
    midi.addEvent (MidiMessage::noteOn (2, 65, (juce::uint8) 0), 9);
    midi.addEvent (MidiMessage::allNotesOff (2), 10);
    return midi;
}

// The releases of what is still down, arriving once the plug-in has left bypass.
juce::MidiBuffer releasedAfterBypass()
{
    juce::MidiBuffer midi;
    midi.addEvent (MidiMessage::noteOff (1, 60), 0);
    midi.addEvent (MidiMessage::noteOff (2, 64), 100);
    midi.addEvent (MidiMessage::controllerEvent (1, 64, 0), 200);
    midi.addEvent (MidiMessage::controllerEvent (2, 66, 0), 300);
    midi.addEvent (MidiMessage::pitchWheel (2, 8192), 400);
    return midi;
}
} // namespace

// Once it leaves bypass the plug-in passes nothing on, so it ends at once, each on its channel,
// every key, pedal and bend that bypass passed on and left open, ahead of its own first notes, and
// nothing that was closed. A receiver that ignores All Notes Off is left with nothing held, however
// the plug-in left bypass.
TEST (Bypass, EndsWhatItPassedOnWhenItLeavesBypass)
{
    struct Case
    {
        const char* name;
        bool generatorPlaying;
        std::function<void (Playing&)> whileBypassed;
    };

    const Case cases[] {
        { "generator playing", true, {} },
        { "generator stopped", false, {} },
        { "transport stops while bypassed", true, [] (Playing& p)
          { p.playHead->isPlaying = false; } },
        { "transport starts while bypassed", false, [] (Playing& p)
          { p.playHead->isPlaying = true; } },
        { "host prepares again while bypassed", true, [] (Playing& p)
          { p.runner.prepare (44100.0, 256); } },
        { "state restored while bypassed", true, [] (Playing& p)
          {
              juce::MemoryBlock state;
              p.processor->getStateInformation (state);
              p.processor->setStateInformation (state.getData(), (int) state.getSize());
          } },
    };

    const std::vector<MidiMessage> ends {
        MidiMessage::noteOff (1, 60, (juce::uint8) 0),
        MidiMessage::controllerEvent (1, 64, 0),
        MidiMessage::noteOff (2, 64, (juce::uint8) 0),
        MidiMessage::controllerEvent (2, 66, 0),
        MidiMessage::pitchWheel (2, 8192),
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Playing p (juce::AudioProcessor::wrapperType_VST3, nullptr);
        std::vector<MidiMessage> wire;
        std::size_t allocations = 0;

        const auto take = [&wire] (const std::vector<MidiMessage>& messages)
        { wire.insert (wire.end(), messages.begin(), messages.end()); };

        if (c.generatorPlaying)
        {
            p.untilANoteSounds();
            ASSERT_GE (p.processor->soundingNote.load(), 0);
        }

        p.playHead->isPlaying = c.generatorPlaying;
        take (messagesOf (p.runner.run (2)));

        take (p.bypassedBlock (pressedWhileBypassed(), allocations));
        take (p.bypassedBlock ({}, allocations));

        if (c.whileBypassed)
            c.whileBypassed (p);

        take (p.bypassedBlock ({}, allocations));
        take (p.bypassedBlock (closedWhileBypassed(), allocations));
        take (p.bypassedBlock ({}, allocations));
        EXPECT_EQ (allocations, 0u);

        const auto left = p.runner.runBlock (-1, releasedAfterBypass());
        const auto leftMessages = messagesOf (left);
        take (leftMessages);
        ASSERT_GE (left.size(), ends.size());
        EXPECT_EQ (describe ({ leftMessages.begin(), leftMessages.begin() + (std::ptrdiff_t) ends.size() }), describe (ends));

        for (size_t i = 0; i < left.size(); ++i)
        {
            if (i < ends.size())
                EXPECT_EQ (left[i].offset, 0);
            else
                EXPECT_EQ (left[i].message.getChannel(), 1) << left[i].message.getDescription();
        }

        // The generator goes on with the incoming MIDI for itself, until the transport stops.
        for (int i = 0; i < 50; ++i)
        {
            const auto generated = messagesOf (p.runner.runBlock (-1, releasedAfterBypass()));

            for (const auto& m : generated)
                EXPECT_TRUE (m.getChannel() == 1 && (m.isNoteOnOrOff() || m.isAllNotesOff())) << m.getDescription();

            take (generated);
        }

        p.playHead->isPlaying = false;
        take (messagesOf (p.runner.run (2)));
        EXPECT_EQ (leftOpenAtReceiver (wire).joinIntoString (" "), juce::String());
    }
}

// A SysEx dump of any size passes on where the host put it, also in the block that enters bypass
// with the generator's note ends ahead of it: the audio thread allocates nothing while bypassed,
// nor when it leaves bypass with what it passed on to end.
TEST (Bypass, PassesAnyAmountOfIncomingMidiWithoutAllocating)
{
    Playing p (juce::AudioProcessor::wrapperType_VST3, nullptr);
    p.untilANoteSounds();
    const auto sounding = p.processor->soundingNote.load();
    ASSERT_GE (sounding, 0);

    std::vector<juce::uint8> dump (256 * 1024, 0x2a);
    dump.front() = 0xf0;
    dump.back() = 0xf7;

    juce::MidiBuffer incoming;
    incoming.addEvent (MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    incoming.addEvent (dump.data(), (int) dump.size(), 0);
    incoming.addEvent (MidiMessage::controllerEvent (1, 64, 127), 0);
    incoming.addEvent (dump.data(), (int) dump.size(), 300);

    std::vector<MidiMessage> passedOn;

    for (const auto metadata : incoming)
        passedOn.push_back (metadata.getMessage());

    const auto same = [] (const std::vector<MidiMessage>& a, const std::vector<MidiMessage>& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const MidiMessage& x, const MidiMessage& y)
                           { return x.getRawDataSize() == y.getRawDataSize()
                                    && std::memcmp (x.getRawData(), y.getRawData(), (size_t) x.getRawDataSize()) == 0; });
    };

    std::vector<MidiMessage> entered { MidiMessage::noteOff (1, sounding, (juce::uint8) 0), MidiMessage::allNotesOff (1), MidiMessage::allNotesOff (1) };
    entered.insert (entered.end(), passedOn.begin(), passedOn.end());

    std::size_t allocations = 0;
    EXPECT_TRUE (same (p.bypassedBlock (incoming, allocations), entered));

    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (same (p.bypassedBlock (incoming, allocations), passedOn));

    EXPECT_EQ (allocations, 0u);

    p.midi.clear();
    p.midi.addEvents (incoming, 0, -1, 0);

    {
        AllocationCounter counter;
        p.processor->processBlock (p.runner.buffer, p.midi);
        EXPECT_EQ (counter.count(), 0u);
    }

    std::vector<MidiMessage> left;

    for (const auto metadata : p.midi)
        left.push_back (metadata.getMessage());

    ASSERT_GE (left.size(), 2u);
    EXPECT_TRUE (same ({ left.begin(), left.begin() + 2 }, { MidiMessage::noteOff (1, 60, (juce::uint8) 0), MidiMessage::controllerEvent (1, 64, 0) }));
}
