/*
 * Checks how OrvoAudioProcessor::setOutput chooses where notes go: an internal sound from the
 * sound table, a MIDI output device reached through midiOutputPort, or nothing. FakeMidiDevices
 * attaches to the port and logs each open, start, clear, stop, immediate send, block and close,
 * together with whether the port's lock was free, so tests can assert the exact order of a device
 * switch. Further tests call MidiOutputPort directly for timing, allocation and lock behaviour.
 * One test runs in a child process and loads a Piano state while an audio thread plays, checking
 * that neither the load nor the notes wait for the Piano's sample bank.
 */
#include "engine/OrvoAudioProcessor.h"
#include "engine/PianoSampleBank.h"
#include "engine/SoundTable.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeMidiDevice.h"
#include "tests/support/PianoState.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// Two events on channel 1, note 60: on at sample 0, off at sample 480.
juce::MidiBuffer twoNotes()
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 480);
    return midi;
}
} // namespace

// Rows 0–9 must sit at their own id and round-trip through key and id lookups. Key matching is
// exact, so a different case, a trailing space, an empty key or an unknown name gives -1, and any
// id outside 0–9 falls back to "synth".
TEST (SoundTable, LookupsByKeyAndId)
{
    for (int id = 0; id < 10; ++id)
    {
        const auto& row = getSoundTable()[id];
        EXPECT_EQ (row.id, id);
        EXPECT_EQ (findSoundByKey (row.key), id) << row.key;
        EXPECT_EQ (soundKeyForId (id), juce::String (row.key));
    }

    EXPECT_EQ (juce::String (getSoundTable()[pianoSoundId].key), "piano");

    for (auto key : { "Synth", "synth ", "", "synth:Bells", "PIANO" })
        EXPECT_EQ (findSoundByKey (key), -1) << key;

    for (auto id : { -1, 10, 1000 })
        EXPECT_EQ (soundKeyForId (id), "synth") << id;

    // Category 1 is labelled INSTRUMENT; categories 0 and 7 are both SYNTH.
    EXPECT_STREQ (soundCategoryLabel (1), "INSTRUMENT");
    EXPECT_STREQ (soundCategoryLabel (0), "SYNTH");
    EXPECT_STREQ (soundCategoryLabel (7), "SYNTH");
}

// Only the Standalone and Undefined wrappers start with the internal output on "synth"; VST3
// starts with no output at all, though soundId is 0 in every case.
TEST (OutputSelection, NewInstanceStartsOnTheInstrumentOnlyWithStandaloneBehaviour)
{
    const struct
    {
        Wrapper wrapper;
        bool internal;
        const char* key;
    } cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, true, "synth" },
        { juce::AudioProcessor::wrapperType_Undefined, true, "synth" },
        { juce::AudioProcessor::wrapperType_VST3, false, "" },
    };

    for (const auto& c : cases)
    {
        auto p = makeProcessor (c.wrapper);
        EXPECT_EQ (p->internalOutputActive.load(), c.internal) << c.wrapper;
        EXPECT_EQ (p->soundId.load(), 0);
        EXPECT_EQ (p->getOutputKey(), c.key);
    }
}

TEST (OutputSelection, KeysSelectSoundsDevicesOrNothing)
{
    const auto standalone = juce::AudioProcessor::wrapperType_Standalone;
    const auto undefined = juce::AudioProcessor::wrapperType_Undefined;
    const auto vst3 = juce::AudioProcessor::wrapperType_VST3;

    const struct
    {
        Wrapper wrapper;
        const char* before;
        const char* key;
        bool internal;
        int soundId;
        const char* outputKey;
        bool triedAsDevice;
    } cases[] = {
        { standalone, "synth:bells", "synth", true, 0, "synth", false },
        { standalone, "synth", "synth:bells", true, 9, "synth:bells", false },
        { standalone, "synth", "synth:pluck", true, 8, "synth:pluck", false },
        { standalone, "synth:organ", "Synth", false, 6, "", true },
        { standalone, "synth:organ", "", false, 6, "", false },
        { standalone, "synth:organ", "dev-1", false, 6, "dev-1", true },
        { standalone, "dev-1", "missing", false, 0, "", true },
        { undefined, "synth", "dev-1", false, 0, "dev-1", true },
        { vst3, "synth:saw", "dev-1", false, 1, "", false },
        { vst3, "", "synth:strings", true, 7, "synth:strings", false },
        { vst3, "synth", "", false, 0, "", false },
    };

    // Worked: "Synth" matches no sound key, so it is tried as a device, fails and leaves no
    // output, while soundId keeps the organ's 6. "" turns the output off without trying a device.
    // In VST3, "dev-1" is neither opened nor kept, and soundId stays at the saw's 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.before) + " -> " + c.key + " in wrapper " + juce::String ((int) c.wrapper));
        FakeMidiDevices devices ({ "dev-1", "dev-2" });
        auto p = makeProcessor (c.wrapper);
        devices.attachTo (p->midiOutputPort);

        p->setOutput (c.before);
        // Clearing the log here leaves only the second call's attempts to check.
        devices.clear();
        p->setOutput (c.key);

        EXPECT_EQ (p->internalOutputActive.load(), c.internal);
        EXPECT_EQ (p->soundId.load(), c.soundId);
        EXPECT_EQ (p->getOutputKey(), c.outputKey);
        // An attempt to use the key as a device shows as "<key> open" in the log, whether or not
        // it succeeds.
        EXPECT_EQ (devices.summary().contains (juce::String (c.key) + " open"), c.triedAsDevice);
        p.reset();
    }
}

TEST (OutputSelection, AnUnopenableIdentifierEndsWithNoDevice)
{
    // The framework's own opener, with no such device on any machine.
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    // The name matches no device, so the open fails and the processor ends with no output, not on
    // a sound.
    p->setOutput ("orvo-test-no-such-midi-device");

    EXPECT_FALSE (p->internalOutputActive.load());
    EXPECT_EQ (p->getOutputKey(), "");
}

TEST (OutputSelection, ASwitchedDeviceIsDetachedThenSilencedAndClosedOutsideTheLock)
{
    FakeMidiDevices devices ({ "dev-1", "dev-2" });
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    devices.attachTo (p->midiOutputPort);

    p->setOutput ("dev-1");
    EXPECT_EQ (devices.summary(), juce::StringArray ({ "dev-1 open", "dev-1 start" }));

    // Device to device: the new one opens first; the old one is out of the audio thread's reach
    // before it drops what it still holds back, stops its thread and gets All Notes Off.
    devices.clear();
    p->setOutput ("dev-2");
    auto entries = devices.entries();
    // 21 entries: dev-2 open and start, dev-1 clear and stop, one All Notes Off for each of the 16
    // channels, then dev-1 close.
    ASSERT_EQ (entries.size(), 21u);
    EXPECT_EQ (entries[0].device + entries[0].what, "dev-2open");
    EXPECT_EQ (entries[1].device + entries[1].what, "dev-2start");
    EXPECT_EQ (entries[2].device + entries[2].what, "dev-1clear");
    EXPECT_EQ (entries[3].device + entries[3].what, "dev-1stop");

    for (int channel = 1; channel <= 16; ++channel)
    {
        // Channel 1 lands at entries[4] and channel 16 at entries[19]; each is controller 123 with
        // value 0, sent immediately.
        const auto& e = entries[(size_t) channel + 3];
        EXPECT_EQ (e.device + e.what, "dev-1now");
        EXPECT_TRUE (e.message.isAllNotesOff());
        EXPECT_EQ (e.message.getControllerNumber(), 123);
        EXPECT_EQ (e.message.getControllerValue(), 0);
        EXPECT_EQ (e.message.getChannel(), channel);
    }

    EXPECT_EQ (entries[20].device + entries[20].what, "dev-1close");

    // Each entry must be logged with the port's lock free, so none of this work runs while
    // sendBlock could be kept out.
    for (const auto& e : entries)
        EXPECT_TRUE (e.lockFree) << e.device << " " << e.what;

    EXPECT_EQ (p->getOutputKey(), "dev-2");
    EXPECT_EQ (p->midiOutputPort.getDeviceIdentifier(), "dev-2");

    // Device to sound: the same for the one device.
    devices.clear();
    // Leaving a device for a sound runs the same close sequence, with no open at all.
    p->setOutput ("synth:sine");
    EXPECT_EQ (devices.summary().joinIntoString (","),
               "dev-2 clear,dev-2 stop," + juce::String::repeatedString ("dev-2 now,", 16) + "dev-2 close");
    EXPECT_EQ (p->getOutputKey(), "synth:sine");

    // Nothing open: nothing to silence.
    devices.clear();
    // Going from a sound to nothing leaves the devices untouched.
    p->setOutput ("");
    EXPECT_TRUE (devices.summary().isEmpty());
}

TEST (OutputSelection, NothingADeviceHeldBackFollowsItsAllNotesOff)
{
    const struct
    {
        const char* leaveFor; // the next output, or null when the processor is destroyed
        bool noteOff; // the held-back message: a sounding note's note-off, else a note-on
        int offset; // its sample offset at 48 kHz
    } cases[] = {
        // A note-on that the device's thread has taken (15 ms ahead) when the device is switched:
        // it goes out at its time, which must come before the All Notes Off.
        { "dev-2", false, 720 },
        { "synth", false, 720 },
        // A sounding note whose note-off is still queued (a second ahead) when the program quits or
        // is reset to its default state: the device drops it and needs its All Notes Off.
        { nullptr, true, 48000 },
        { "", true, 48000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.leaveFor != nullptr ? c.leaveFor : "destroyed");
        FakeMidiDevices devices ({ "dev-1", "dev-2" });
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        devices.attachTo (p->midiOutputPort);
        p->setOutput ("dev-1");

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), c.noteOff ? 0 : c.offset);

        if (c.noteOff)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), c.offset);

        p->midiOutputPort.sendBlock (midi, 48000.0);
        // The note-off case waits until both events are on the wire, so note 60 is sounding; the
        // note-on case waits only until the device's thread has taken the event ahead of its time.
        ASSERT_TRUE (c.noteOff ? devices.waitUntilDelivered (1) : devices.waitUntilTaken (1));

        // Leaving through another output and leaving by destruction must both close dev-1.
        if (c.leaveFor != nullptr)
            p->setOutput (c.leaveFor);
        else
            p.reset();

        // dev-1's wire must leave no note sounding and end with the 16 All Notes Off, so nothing
        // held back arrives after them.
        const auto wire = devices.wire ("dev-1");
        EXPECT_TRUE (notesLeftSounding (wire).isEmpty()) << notesLeftSounding (wire).joinIntoString (" ");
        ASSERT_GE (wire.size(), 16u);

        for (size_t i = 0; i < 16; ++i)
            EXPECT_TRUE (wire[wire.size() - 16 + i].isAllNotesOff()) << i;
    }
}

TEST (OutputSelection, AFailedOpenStillClosesTheOldDevice)
{
    FakeMidiDevices devices ({ "dev-1" });
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    devices.attachTo (p->midiOutputPort);

    p->setOutput ("dev-1");
    devices.clear();
    p->setOutput ("gone");

    const auto summary = devices.summary();
    EXPECT_EQ (summary[0], "gone open");
    // 20 entries: the failed "gone open", then dev-1's clear, stop, 16 All Notes Off and close; no
    // start appears, since no new device took over.
    EXPECT_EQ (summary.size(), 20);
    EXPECT_EQ (summary[summary.size() - 1], "dev-1 close");
    // Both the port and the output key are left empty after the failed switch.
    EXPECT_EQ (p->midiOutputPort.getDeviceIdentifier(), "");
    EXPECT_EQ (p->getOutputKey(), "");
}

TEST (OutputSelection, DestructionSilencesAndClosesTheDevice)
{
    FakeMidiDevices devices ({ "dev-1" });
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    devices.attachTo (p->midiOutputPort);
    p->setOutput ("dev-1");
    devices.clear();

    // Destroying the processor runs the same close sequence as a switch: clear, stop, 16 All Notes
    // Off, close.
    p.reset();
    EXPECT_EQ (devices.summary().joinIntoString (","),
               "dev-1 clear,dev-1 stop," + juce::String::repeatedString ("dev-1 now,", 16) + "dev-1 close");
}

// The fake stands for the device here: juce::MidiOutput itself queues each event with an allocation.
TEST (MidiOutputPort, SendsTheBlockToTheFakeTimedOneMillisecondFromNowWithoutAllocating)
{
    FakeMidiDevices devices ({ "dev-1" });
    MidiOutputPort port;
    devices.attachTo (port);
    port.openDevice ("dev-1");
    devices.clear();

    const auto midi = twoNotes();
    const auto before = juce::Time::getMillisecondCounter();
    size_t allocations = 0;

    {
        AllocationCounter counter;
        // Only this call runs inside the counter: the two events must reach the fake with no heap
        // allocation.
        port.sendBlock (midi, 48000.0);
        allocations = counter.count();
    }

    const auto after = juce::Time::getMillisecondCounter();
    EXPECT_EQ (allocations, 0u);

    const auto entries = devices.entries();
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].what, "block");
    EXPECT_EQ (entries[0].numEvents, 2);
    EXPECT_EQ (entries[0].sampleRate, 48000.0);
    // The start time lies 1 ms after the moment of sending, bounded by the counter read before and
    // after the call.
    EXPECT_GE (entries[0].startMs, before + 1.0);
    EXPECT_LE (entries[0].startMs, after + 1.0);
}

TEST (MidiOutputPort, ABusyLockDropsTheBlockWithoutBlockingTheAudioThread)
{
    FakeMidiDevices devices ({ "dev-1" });
    MidiOutputPort port;
    devices.attachTo (port);
    port.openDevice ("dev-1");
    devices.clear();

    const auto midi = twoNotes();
    auto sendOnAnotherThread = [&]
    {
        auto done = std::async (std::launch::async, [&]
                                { port.sendBlock (midi, 44100.0); });
        return done.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    };

    {
        // With the port's lock held on the test thread, a send from another thread must still
        // return within 5 s.
        const juce::ScopedLock held (port.lock);
        EXPECT_TRUE (sendOnAnotherThread());
    }

    // The block sent while the lock was held was dropped, not queued for later.
    EXPECT_TRUE (devices.summary().isEmpty());

    // With the lock free the same send goes through as a single block.
    EXPECT_TRUE (sendOnAnotherThread());
    EXPECT_EQ (devices.summary(), juce::StringArray ({ "dev-1 block" }));
}

TEST (MidiOutputPort, WithoutADeviceABlockGoesNowhere)
{
    MidiOutputPort port;
    port.sendBlock (twoNotes(), 44100.0);
    // With no device opened the send returns and the port reports no identifier.
    EXPECT_EQ (port.getDeviceIdentifier(), "");
}

TEST (OutputSelection, TheStandaloneHandsEveryBlockWithEventsToTheDeviceAndKeepsThem)
{
    FakeMidiDevices devices ({ "dev-1" });
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    devices.attachTo (p->midiOutputPort);
    p->setOutput ("dev-1");
    p->transportRunning = true;
    setPlainValue (*p, "intervalSync", 9.0f);
    setPlainValue (*p, "internalTempo", 300.0f);
    p->random.setSeed (7);
    devices.clear();

    ProcessorRunner runner (*p, 48000.0, 256);
    std::vector<int> eventsPerBlock;

    // The fixed seed makes the run repeatable; only blocks that produce events are recorded for
    // comparison.
    for (int i = 0; i < 400; ++i)
        if (const auto events = runner.runBlock(); ! events.empty())
            eventsPerBlock.push_back ((int) events.size());

    ASSERT_GT (eventsPerBlock.size(), 10u);
    ASSERT_LT (eventsPerBlock.size(), 400u); // some blocks are empty and are not sent

    const auto entries = devices.entries();
    // One device block per non-empty processor block, in order and with the same event count,
    // shows that empty blocks are skipped and none are merged or split.
    ASSERT_EQ (entries.size(), eventsPerBlock.size());

    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].what, "block");
        EXPECT_EQ (entries[i].numEvents, eventsPerBlock[i]);
        EXPECT_EQ (entries[i].sampleRate, 48000.0);
    }
}

namespace
{
// Plays dense notes on an audio thread of its own while the test thread loads a state that chose
// the Piano. Every block notes whether the bank was decoded before it began; returns on failure a
// description for the parent process.
juce::String loadThePianoWhileNotesPlay()
{
    // The bank is decoded at most once per process, so a bank already present would leave nothing
    // to test.
    if (isPianoBankLoaded())
        return "the bank was decoded before the test";

    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    processor->transportRunning = true;
    setPlainValue (*processor, "intervalSync", 9.0f);
    setPlainValue (*processor, "internalTempo", 300.0f);
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    // The state that selects the Piano is built now but loaded only after the audio thread has
    // started.
    const auto state = pianoStateBlock (*processor);

    // Counters shared by both threads are atomics; loudestWithTheBank is a plain float, read only
    // after the join.
    std::atomic<bool> loadReturned { false };
    std::atomic<int> blocks { 0 }, notesBeforeTheBank { 0 }, notesThatWaited { 0 }, notesWithTheBank { 0 }, allocations { 0 };
    auto loudestWithTheBank = 0.0f;

    // Blocks of 512 samples are processed back to back, with no real-time pacing.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 512);
                           juce::MidiBuffer midi;
                           midi.ensureSize (4096);

                           // Until the Piano has sounded from its bank for a while after the load; the
                           // deadline only ends a run that never gets there.
                           const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

                           while (notesWithTheBank < 20 && std::chrono::steady_clock::now() < deadline)
                           {
                               // A block counts as a Piano block only once setStateInformation has
                               // returned and the sound is the Piano, so the load's own
                               // allocations are not counted.
                               const auto piano = loadReturned && processor->soundId == pianoSoundId;
                               // Sampled before processBlock, so a note is judged by whether the
                               // bank existed when its block began, not by a decode that finishes
                               // during the block.
                               const auto bankBefore = isPianoBankLoaded();

                               midi.clear();
                               {
                                   AllocationCounter counter;
                                   processor->processBlock (buffer, midi);
                                   allocations += piano ? (int) counter.count() : 0;
                               }
                               ++blocks;

                               if (! piano)
                                   continue;

                               // Each note-on in the output MIDI is matched to the Piano voices
                               // holding that note number.
                               for (const auto metadata : midi)
                               {
                                   if (! metadata.getMessage().isNoteOn())
                                       continue;

                                   // A note before the bank plays nothing rather than wait for it.
                                   for (const auto& voice : processor->synth.voices)
                                   {
                                       if (voice.note != metadata.getMessage().getNoteNumber() || voice.sound != pianoSoundId)
                                           continue;

                                       // Without the bank at the block's start, a voice with no
                                       // sample zone is the expected silent note, while a voice
                                       // with a zone means the note waited for the decode; with
                                       // the bank, a zone counts towards the 20 notes needed.
                                       if (! bankBefore)
                                           (voice.sampleZone == nullptr ? notesBeforeTheBank : notesThatWaited)++;
                                       else if (voice.sampleZone != nullptr)
                                           ++notesWithTheBank;
                                   }
                               }

                               // Only blocks that began with the bank count towards the loudness
                               // check.
                               if (bankBefore)
                                   loudestWithTheBank = std::max (loudestWithTheBank, buffer.getMagnitude (0, 0, 512));
                           } });

    // The load runs on this thread while the audio thread keeps calling processBlock.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    // Read right after the load returns: a decoded bank here means the load waited for it.
    const auto returnedBeforeTheBank = ! isPianoBankLoaded();
    loadReturned = true;

    // Joined before the counters are read and before the processor is destroyed.
    audio.join();
    processor.reset();

    // Each failed condition appends its own text; an empty string means the run passed.
    juce::String failures;

    if (! returnedBeforeTheBank)
        failures << "the state load returned with the bank decoded; ";
    if (notesThatWaited > 0)
        failures << notesThatWaited.load() << " Piano notes waited for the bank; ";
    if (allocations > 0)
        failures << allocations.load() << " allocations in Piano blocks; ";
    if (notesWithTheBank < 20 || loudestWithTheBank < 0.01f)
        failures << "the Piano did not play once its bank was there (" << notesWithTheBank.load() << " notes); ";

    return failures;
}
} // namespace

// The bank is decoded once per process, so this runs in a fresh process of its own.
TEST (OutputSelection, APianoStateLoadsBeforeTheBankIsDecodedAndThePianoSoundsOnceItIs)
{
    // The threadsafe style runs the child as a fresh execution of the test binary, so the bank
    // starts undecoded even if an earlier test decoded it.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The child prints its failures to stderr and exits with 1 if there are any; std::_Exit skips
    // static destructors. The empty pattern accepts any stderr, so only the exit code decides.
    EXPECT_EXIT (
        {
            const auto failures = loadThePianoWhileNotesPlay();
            std::fputs (failures.toRawUTF8(), stderr);
            std::fflush (stderr);
            std::_Exit (failures.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode (0),
        "");
}
