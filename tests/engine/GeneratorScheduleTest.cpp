#include "tests/engine/GeneratorFixture.h"

using namespace generator_test;

TEST (GeneratorSchedule, StandaloneRunsOnItsOwnClockFromPlay)
{
    // length index 5 = half a beat; 4 = a full beat, so the note-off meets the next note-on.
    struct Case
    {
        int lengthIndex;
        std::vector<juce::int64> noteOffSamples;
    };

    for (const auto& c : { Case { 5, { 12000, 36000, 60000, 84000 } }, Case { 4, { 24000, 48000, 72000 } } })
    {
        auto p = makePlainProcessor (standalone);
        setSyncTiming (*p, 4, c.lengthIndex);
        ProcessorRunner runner (*p, 48000.0, 480);

        // Even a playing host transport is ignored by the standalone application.
        runner.attachPlayHead().isPlaying = true;
        EXPECT_TRUE (runner.run (10).empty());
        EXPECT_FALSE (p->playing.load());

        p->transportRunning = true;
        ProcessorRunner playing (*p, 48000.0, 480);
        const auto events = playing.run (200);
        EXPECT_TRUE (p->playing.load());

        EXPECT_EQ (noteOnSamples (events), (std::vector<juce::int64> { 0, 24000, 48000, 72000 }));

        std::vector<juce::int64> offs;

        for (size_t i = 0; i < events.size(); ++i)
        {
            if (! events[i].message.isNoteOff())
                continue;

            offs.push_back (events[i].sample);

            // On a shared beat the old note ends before the new one starts.
            if (i + 1 < events.size() && events[i + 1].sample == events[i].sample)
            {
                EXPECT_TRUE (events[i + 1].message.isNoteOn());
            }
        }

        EXPECT_EQ (offs, c.noteOffSamples) << "length index " << c.lengthIndex;
    }
}

TEST (GeneratorSchedule, HostLoopBackwardsFlushesAndRestarts)
{
    auto p = makePlainProcessor (vst3);
    setSyncTiming (*p, 4, 2); // a bar-long note on every beat: a note is always held
    ProcessorRunner runner (*p, 48000.0, 480);
    auto& head = runner.attachPlayHead();

    runner.run (800);
    EXPECT_NEAR (*head.ppq, 16.0, 1e-9);

    head.ppq = 0.0;
    const std::vector<Event> expected { { 0, noteOff, 60 }, allNotesOff, allNotesOff, { 0, noteOn, 60 } };
    EXPECT_EQ (eventsOf (runner.runBlock()), expected);
    EXPECT_DOUBLE_EQ (p->generator.nextStepBeat, 1.0);
}

TEST (GeneratorSchedule, JumpForwardEndsPassedNoteAndTakesOneStep)
{
    auto p = makePlainProcessor (vst3);
    ProcessorRunner runner (*p, 48000.0, 480);
    auto& head = runner.attachPlayHead();

    runner.run (10); // note on at beat 0, ends at 0.5
    *head.ppq += 32.0;

    const std::vector<Event> expected { { 0, noteOff, 60 }, { 0, noteOn, 60 } };
    EXPECT_EQ (eventsOf (runner.runBlock()), expected);
    EXPECT_NEAR (p->generator.nextStepBeat, 33.2, 1e-9);

    // A jump inside the tolerance is not a jump: the schedule just goes on.
    *head.ppq -= 0.05;
    EXPECT_TRUE (runner.runBlock().empty());
}

TEST (GeneratorSchedule, SwitchingToFreeRunContinuesFromTheHostBeat)
{
    struct Case
    {
        double startPpq, expectedInternalStart;
    };

    for (const auto& c : { Case { 10.0, 10.1 }, Case { -2.0, 0.0 } })
    {
        auto p = makePlainProcessor (vst3);
        ProcessorRunner runner (*p, 48000.0, 480);
        auto& head = runner.attachPlayHead();
        head.ppq = c.startPpq;
        const auto first = runner.run (5);
        ASSERT_EQ (countOf (first, noteOn), 1);

        setPlainValue (*p, "tempoSource", 1.0f);
        const std::vector<Event> expected { { 0, noteOff, 60 }, allNotesOff, allNotesOff, { 0, noteOn, 60 } };
        EXPECT_EQ (eventsOf (runner.runBlock()), expected) << c.startPpq;
        EXPECT_NEAR (p->currentBeat.load(), c.expectedInternalStart, 1e-9);

        // The host position no longer matters; the internal clock runs on.
        head.ppq = 500.0;
        runner.runBlock();
        EXPECT_NEAR (p->currentBeat.load(), c.expectedInternalStart + 0.02, 1e-9);
    }
}

TEST (GeneratorSchedule, TempoChangeKeepsFreeEventsInSecondsAndSyncEventsOnTheBeat)
{
    struct Case
    {
        int intervalMode, lengthMode;
        double nextStep, noteOff;
    };

    // At 120 BPM: step pending at beat 1.0 and note end at 0.5, seen from beat 0.4; then 60 BPM.
    for (const auto& c : { Case { 0, 0, 1.0, 0.5 }, Case { 1, 1, 0.7, 0.45 }, Case { 1, 0, 0.7, 0.5 } })
    {
        auto p = makePlainProcessor (vst3);
        setPlainValue (*p, "intervalMode", (float) c.intervalMode);
        setPlainValue (*p, "intervalFree", 0.5f);
        setPlainValue (*p, "lengthMode", (float) c.lengthMode);
        setPlainValue (*p, "lengthFree", 0.25f);
        ProcessorRunner runner (*p, 48000.0, 480);
        auto& head = runner.attachPlayHead();

        // The free times come back from the parameters a few millionths off.
        runner.run (20);
        ASSERT_NEAR (p->generator.nextStepBeat, 1.0, 1e-5);
        ASSERT_NEAR (p->generator.noteOffBeat, 0.5, 1e-5);

        head.bpm = 60.0;
        runner.runBlock();
        EXPECT_NEAR (p->generator.nextStepBeat, c.nextStep, 1e-5) << c.intervalMode << c.lengthMode;
        EXPECT_NEAR (p->generator.noteOffBeat, c.noteOff, 1e-5) << c.intervalMode << c.lengthMode;
    }
}

TEST (GeneratorSchedule, ShorterIntervalTakesEffectAtOnce)
{
    auto p = makePlainProcessor (vst3);
    setSyncTiming (*p, 2, 5); // one step per bar
    ProcessorRunner runner (*p, 48000.0, 480);
    runner.attachPlayHead();

    runner.run (50);
    ASSERT_NEAR (p->generator.nextStepBeat, 4.0, 1e-9);

    setPlainValue (*p, "intervalSync", 6.0f); // 1/16 bar
    runner.runBlock();
    EXPECT_NEAR (p->generator.nextStepBeat, 1.25, 1e-9);
}

TEST (GeneratorSchedule, IntervalAndLengthRules)
{
    auto p = makePlainProcessor (vst3);

    struct Case
    {
        int mode, syncIndex;
        float freeSeconds;
        double bpm, expected;
    };

    const Case cases[] = {
        { 0, 0, 0.5f, 120.0, 16.0 }, // 4 bars
        { 0, 9, 0.5f, 120.0, 0.03125 }, // 1/128 bar
        { 1, 0, 0.5f, 120.0, 1.0 },
        { 1, 0, 0.01f, 20.0, 0.01 * 20.0 / 60.0 },
        { 1, 0, 0.01f, 5.0, 0.001 }, // never shorter than a thousandth of a beat
    };

    for (const auto& c : cases)
    {
        setPlainValue (*p, "intervalMode", (float) c.mode);
        setPlainValue (*p, "intervalSync", (float) c.syncIndex);
        setPlainValue (*p, "intervalFree", c.freeSeconds);
        setPlainValue (*p, "lengthMode", (float) c.mode);
        setPlainValue (*p, "lengthSync", (float) c.syncIndex);
        setPlainValue (*p, "lengthFree", c.freeSeconds);
        EXPECT_NEAR (p->generator.nextIntervalBeats (c.bpm), c.expected, 1e-6) << c.mode << " " << c.syncIndex;
        EXPECT_NEAR (p->generator.noteLengthBeats (c.bpm), c.expected, 1e-6) << c.mode << " " << c.syncIndex;
    }

    setPlainValue (*p, "intervalMode", 2.0f);
    setPlainValue (*p, "lengthMode", 2.0f);
    const double randomBeats[] = { 0.25, 0.5, 1.0, 2.0 };

    for (int i = 0; i < 50; ++i)
    {
        const auto interval = p->generator.nextIntervalBeats (120.0);
        EXPECT_DOUBLE_EQ (interval, randomBeats[p->randomIntervalIndex.load()]);
        const auto length = p->generator.noteLengthBeats (120.0);
        EXPECT_DOUBLE_EQ (length, randomBeats[p->randomLengthIndex.load()]);
    }
}

TEST (GeneratorSchedule, PassLimitCarriesIntoTheNextBlock)
{
    auto p = makePlainProcessor (standalone);
    setSyncTiming (*p, 9, 2); // 1/128 bar steps, notes a bar long: one pass per step
    setPlainValue (*p, "internalTempo", 300.0f);
    p->transportRunning = true;
    ProcessorRunner runner (*p, 1000.0, 30000); // 150 beats in the first block

    const auto first = runner.runBlock();
    EXPECT_EQ (countOf (first, noteOn), 4096);
    EXPECT_DOUBLE_EQ (p->generator.nextStepBeat, 128.0);

    // The 704 steps left over, and the one on the block's first beat, land at sample 0. (They lie
    // within the next block's tolerance; further behind they would be skipped.)
    const auto second = runner.runBlock (5000);
    EXPECT_EQ (countOf (second, noteOn), 1504);
    const auto atZero = std::count_if (second.begin(), second.end(), [] (const CollectedEvent& e)
                                       { return e.message.isNoteOn() && e.offset == 0; });
    EXPECT_EQ (atZero, 705);
}

TEST (GeneratorSchedule, NotesOutsideTheMidiRangeAreDropped)
{
    struct Case
    {
        int pitchClass, root, octave, transpose, expectedNote; // -1: dropped
    };

    for (const auto& c : { Case { 11, 11, 8, 24, -1 }, Case { 0, 0, 0, -24, 0 }, Case { 7, 0, 8, 0, 127 } })
    {
        auto p = makePlainProcessor (vst3);
        setScale (*p, 'a', { c.pitchClass }, {}, c.octave);
        setPlainValue (*p, "aRoot", (float) c.root);
        setPlainValue (*p, "transpose", (float) c.transpose);
        ProcessorRunner runner (*p, 48000.0, 480);
        runner.attachPlayHead();

        const auto events = runner.run (100);

        if (c.expectedNote < 0)
        {
            EXPECT_TRUE (events.empty());
            EXPECT_EQ (p->noteHistoryCount.load(), 0u);
            EXPECT_EQ (p->lastNote.load(), -1);
        }
        else
        {
            ASSERT_EQ (countOf (events, noteOn), 2);
            EXPECT_EQ (events.front().message.getNoteNumber(), c.expectedNote);
        }
    }
}

TEST (GeneratorSchedule, HostWithoutTempoUsesTheInternalTempo)
{
    auto p = makePlainProcessor (vst3);
    setPlainValue (*p, "internalTempo", 60.0f);
    ProcessorRunner runner (*p, 48000.0, 480);
    runner.attachPlayHead().bpm.reset();
    runner.advancePlayHead = false;

    runner.runBlock();
    EXPECT_NEAR (p->generator.lastBpm, 60.0, 1e-9);
}

TEST (GeneratorSchedule, RepreparingEndsTheForgottenNoteInTheNextBlock)
{
    auto p = makePlainProcessor (vst3);
    ProcessorRunner runner (*p, 48000.0, 480);
    auto& head = runner.attachPlayHead();
    runner.run (5);
    ASSERT_EQ (p->generator.heldNote, 60);

    runner.prepare (44100.0, 512);
    EXPECT_EQ (p->generator.heldNote, -1);

    // The schedule starts afresh, but the receiver still hears the end of the old note first.
    head.ppq = 8.0;
    const std::vector<Event> expected { { 0, noteOff, 60 }, { 0, noteOn, 60 } };
    EXPECT_EQ (eventsOf (runner.runBlock()), expected);
    EXPECT_EQ (p->soundingNote.load(), 60);
}
