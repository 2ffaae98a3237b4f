/*
 * Step-level tests of the generator. Each test builds a processor with the fixture helpers, sets
 * scales and parameters, and runs blocks through a ProcessorRunner with an attached play head. It
 * then checks the emitted events or the state the processor exposes: noteHistory and its count,
 * soundingNote, currentRest, and the generator's schedule fields. runDenseSteps is the shared
 * driver for the tests that gather statistics over many note-ons. In the 480-sample tests, 50
 * blocks make one beat, as PanicEndsTheNoteAndKeepsTheSchedule shows by expecting beat 1 at block
 * 50.
 */
#include "tests/engine/GeneratorFixture.h"

#include <map>
#include <set>

using namespace generator_test;

namespace
{
// Runs many steps (a 1/128-bar grid at 300 BPM) and hands every note-on to the visitor.
template <typename Visitor>
void runDenseSteps (OrvoAudioProcessor& p, int numBlocks, Visitor&& visit)
{
    setSyncTiming (p, 9, 9);
    setPlainValue (p, "internalTempo", 300.0f);
    // 4096-sample blocks at 48000 Hz hold many 1/128-bar steps each.
    ProcessorRunner runner (p, 48000.0, 4096);
    runner.attachPlayHead().bpm = 300.0;

    // Only note-ons reach the visitor; note-offs are dropped.
    for (const auto& e : runner.run (numBlocks))
        if (e.message.isNoteOn())
            visit (e.message);
}
} // namespace

TEST (GeneratorStep, MorphEndsPickTheirScale)
{
    for (const auto morph : { 0.0f, 100.0f })
    {
        auto p = makePlainProcessor (vst3);
        setScale (*p, 'a', { 0 }, {}, 3);
        setScale (*p, 'b', { 1 }, {}, 3);
        setPlainValue (*p, "morphPos", morph);
        std::set<int> notes;
        runDenseSteps (*p, 20, [&] (const juce::MidiMessage& m)
                       { notes.insert (m.getNoteNumber()); });
        // At 0 only scale a's pitch 60 is heard, and at 100 only scale b's 61, with no mixing of
        // the two.
        EXPECT_EQ (notes, (std::set<int> { morph == 0.0f ? 60 : 61 }));
        // lastNoteScale reports 0 for scale a and 1 for scale b.
        EXPECT_EQ (p->lastNoteScale.load(), morph == 0.0f ? 0 : 1);
    }
}

TEST (GeneratorStep, OctaveAndVelocityRangesInterpolateBetweenTheScales)
{
    auto p = makePlainProcessor (vst3);
    setScale (*p, 'a', { 0 });
    setScale (*p, 'b', { 0 });
    setPlainValue (*p, "aOctMin", 3.0f);
    setPlainValue (*p, "aOctMax", 5.0f);
    setPlainValue (*p, "bOctMin", 1.0f);
    setPlainValue (*p, "bOctMax", 2.0f);
    setPlainValue (*p, "aVelMin", 60.0f);
    setPlainValue (*p, "aVelMax", 90.0f);
    setPlainValue (*p, "bVelMin", 90.0f);
    setPlainValue (*p, "bVelMax", 120.0f);
    // At the midpoint, velocity bounds average: (60 + 90) / 2 = 75 and (90 + 120) / 2 = 105.
    setPlainValue (*p, "morphPos", 50.0f);

    std::set<int> octaves;
    int lowVelocity = 128, highVelocity = 0;
    runDenseSteps (*p, 40, [&] (const juce::MidiMessage& m)
                   {
                       // Octave numbering puts note 60 in octave 60 / 12 − 2 = 3.
                       octaves.insert (m.getNoteNumber() / 12 - 2);
                       lowVelocity = juce::jmin (lowVelocity, (int) m.getVelocity());
                       highVelocity = juce::jmax (highVelocity, (int) m.getVelocity()); });

    EXPECT_EQ (octaves, (std::set<int> { 2, 3, 4 }));
    EXPECT_EQ (lowVelocity, 75);
    EXPECT_EQ (highVelocity, 105);
}

TEST (GeneratorStep, InvertedAndZeroRangesAreMadeConsistent)
{
    auto p = makePlainProcessor (vst3);
    setScale (*p, 'a', { 0 }, {}, 4);
    setPlainValue (*p, "aOctMax", 2.0f);
    setPlainValue (*p, "aVelMin", 0.0f);
    setPlainValue (*p, "aVelMax", 0.0f);

    std::set<int> notes, velocities;
    runDenseSteps (*p, 5, [&] (const juce::MidiMessage& m)
                   {
                       notes.insert (m.getNoteNumber());
                       velocities.insert (m.getVelocity()); });
    // Even with the octave maximum set below the range, only 72 comes out, which is octave 4 in
    // this numbering.
    EXPECT_EQ (notes, (std::set<int> { 72 }));
    // A zero velocity range still yields 1, since a MIDI note-on with velocity 0 would be read as
    // a note-off.
    EXPECT_EQ (velocities, (std::set<int> { 1 }));
}

TEST (GeneratorStep, NotesAndRestsAreEquallyLikelyAndARestReplacesTheInterval)
{
    auto p = makePlainProcessor (vst3);
    // Three notes and one rest are four equal choices, so each should take about 0.25 of the
    // steps.
    setScale (*p, 'a', { 0, 4, 7 }, { 3 });
    setSyncTiming (*p, 9, 9);
    ProcessorRunner runner (*p, 48000.0, 24000); // one beat per block
    runner.attachPlayHead();

    std::map<int, int> counts;
    int rests = 0;
    // Counts how many ring entries have been read so far.
    juce::uint32 seen = 0;

    for (int block = 0; block < 1200; ++block)
    {
        runner.runBlock();

        for (; seen < p->noteHistoryCount.load(); ++seen)
        {
            // The ring has 64 slots, indexed by the entry count modulo 64.
            const auto entry = p->noteHistory[seen % 64].load();

            // Bit 512 marks a rest entry; for a note, the low 8 bits hold the pitch and the bits
            // from 10 up hold the velocity.
            if ((entry & 512) != 0)
            {
                EXPECT_EQ (entry, 3 + 512);
                ++rests;
            }
            else
            {
                EXPECT_EQ (entry >> 10, 100);
                ++counts[entry & 0xff];
            }
        }
    }

    const auto total = (double) (rests + counts[60] + counts[64] + counts[67]);
    // Over 3000 steps keeps the ±0.03 tolerance meaningful.
    ASSERT_GT (total, 3000.0);

    for (const auto n : { rests, counts[60], counts[64], counts[67] })
        EXPECT_NEAR (n / total, 0.25, 0.03);

    // A rest of 1/4 bar puts the next step one beat later, whatever the interval.
    auto q = makePlainProcessor (vst3);
    setScale (*q, 'a', {}, { 3 });
    setSyncTiming (*q, 9, 9);
    // A single 480-sample block covers only the step at beat 0.
    ProcessorRunner restRunner (*q, 48000.0, 480);
    restRunner.attachPlayHead();
    EXPECT_TRUE (restRunner.runBlock().empty());
    EXPECT_EQ (q->currentRest.load(), 3);
    EXPECT_DOUBLE_EQ (q->generator.nextStepBeat, 1.0);
    EXPECT_DOUBLE_EQ (q->generator.restEndBeat, 1.0);
}

TEST (GeneratorStep, RestEndsAtItsBeatAndLeavesTheHeldNoteAlone)
{
    auto p = makePlainProcessor (vst3);
    setSyncTiming (*p, 4, 2); // notes a bar long
    ProcessorRunner runner (*p, 48000.0, 480);
    runner.attachPlayHead();
    // The block count continues across the calls to run, so later sample offsets count from this
    // first block.
    runner.runBlock(); // note on at beat 0

    setScale (*p, 'a', {}, { 2 }); // only rests of 1/2 bar (2 beats) from now
    // Blocks 1 to 60 reach about beat 1.2, and no note-off appears while the rest runs.
    const auto events = runner.run (60); // the rest starts at beat 1
    EXPECT_TRUE (events.empty());
    EXPECT_EQ (p->currentRest.load(), 2);
    EXPECT_EQ (p->soundingNote.load(), 60);

    // The note ends at beat 4, inside the second rest.
    const auto more = runner.run (150);
    ASSERT_EQ (more.size(), 1u);
    EXPECT_TRUE (more[0].message.isNoteOff());
    // Beat 4 is 4 × 50 × 480 = 96000 samples.
    EXPECT_NEAR ((double) more[0].sample, 4.0 * 24000.0, 1.0);
    EXPECT_EQ (p->currentRest.load(), 2);
}

TEST (GeneratorStep, EmptyScaleStepsSilently)
{
    auto p = makePlainProcessor (vst3);
    setScale (*p, 'a', {});
    ProcessorRunner runner (*p, 48000.0, 480);
    runner.attachPlayHead();
    EXPECT_TRUE (runner.run (120).empty());
    EXPECT_EQ (p->noteHistoryCount.load(), 0u);
    // 120 blocks reach beat 2.4; steps still advance each beat without sound, so the next one is
    // at beat 3.
    EXPECT_NEAR (p->generator.nextStepBeat, 3.0, 1e-9);
}

TEST (GeneratorStep, PanicEndsTheNoteAndKeepsTheSchedule)
{
    auto p = makePlainProcessor (vst3);
    ProcessorRunner runner (*p, 48000.0, 480);
    runner.attachPlayHead();
    // Five blocks start note 60 at beat 0.
    runner.run (5);

    p->panicRequested = true;
    // A panic sends the note-off followed by two all-notes-off messages.
    const std::vector<Event> expected { { 0, noteOff, 60 }, allNotesOff, allNotesOff };
    EXPECT_EQ (eventsOf (runner.runBlock()), expected);
    EXPECT_FALSE (p->panicRequested.load());
    EXPECT_EQ (p->soundingNote.load(), -1);

    // The next step comes on beat 1 as planned: block 50.
    const auto later = runner.run (45);
    EXPECT_EQ (noteOnSamples (later), (std::vector<juce::int64> { 50 * 480 }));
}

TEST (GeneratorStep, FreezeHoldsReplaysAndReleases)
{
    // Each case: blocks to run before freezing (-1: freeze while stopped), whether the scale is a
    // rest only, then the events of the first frozen block and of the release block.
    struct Case
    {
        const char* name;
        int blocksBefore;
        bool restOnly;
        std::vector<Event> frozen, released;
    };

    const Case cases[] = {
        { "before any note", 0, false, {}, { { 0, noteOn, 60 } } },
        { "while a note sounds", 5, false, {}, { { 0, noteOff, 60 }, { 0, noteOn, 60 } } },
        { "during a rest", 30, true, {}, {} },
        { "while stopped after a note", -1, false, { { 0, noteOn, 60 } }, { { 0, noteOff, 60 }, { 0, noteOn, 60 } } },
    };

    for (const auto& c : cases)
    {
        auto p = makePlainProcessor (vst3);
        ProcessorRunner runner (*p, 48000.0, 480);
        auto& head = runner.attachPlayHead();

        if (c.blocksBefore < 0)
        {
            // The note starts, then a stopped block ends it before freezing.
            runner.run (5);
            head.isPlaying = false;
            runner.runBlock();
        }
        else
        {
            runner.run (c.blocksBefore);

            if (c.restOnly)
            {
                // No notes and only rest 0 from now on.
                setScale (*p, 'a', {}, { 0 });
                runner.run (50); // the step at beat 1 is a two-bar rest
                ASSERT_GE (p->currentRest.load(), 0) << c.name;
            }
        }

        // Freeze is set and the transport started before the same block.
        setPlainValue (*p, "freeze", 1.0f);
        head.isPlaying = true;
        EXPECT_EQ (eventsOf (runner.runBlock()), c.frozen) << c.name;
        // 200 frozen blocks emit nothing.
        EXPECT_TRUE (runner.run (200).empty()) << c.name;

        if (c.restOnly)
            setScale (*p, 'a', {});

        setPlainValue (*p, "freeze", 0.0f);
        EXPECT_EQ (eventsOf (runner.runBlock()), c.released) << c.name;
    }
}

TEST (GeneratorStep, FreezeSurvivesStopAndPanicButStaysSilent)
{
    for (const auto usePanic : { false, true })
    {
        auto p = makePlainProcessor (vst3);
        ProcessorRunner runner (*p, 48000.0, 480);
        auto& head = runner.attachPlayHead();
        runner.run (5);
        setPlainValue (*p, "freeze", 1.0f);
        runner.runBlock();
        // The frozen note is held as 60.
        ASSERT_EQ (p->generator.heldNote, 60);

        if (usePanic)
        {
            p->panicRequested = true;
        }
        else
        {
            head.isPlaying = false;
            const std::vector<Event> stop { { 0, noteOff, 60 }, allNotesOff, allNotesOff };
            EXPECT_EQ (eventsOf (runner.runBlock()), stop);
            head.isPlaying = true;
        }

        const auto events = runner.run (100);
        // Neither a stop nor a panic lets the frozen note play again while still frozen.
        EXPECT_EQ (countOf (events, noteOn), 0) << usePanic;
        EXPECT_EQ (p->soundingNote.load(), -1);

        setPlainValue (*p, "freeze", 0.0f);
        // Releasing the freeze plays the held note again.
        EXPECT_EQ (eventsOf (runner.runBlock()), (std::vector<Event> { { 0, noteOn, 60 } }));
    }
}

TEST (GeneratorStep, LearnedControllerDrivesTheMorphOnAnyChannel)
{
    auto p = makePlainProcessor (vst3);
    ProcessorRunner runner (*p, 48000.0, 480);
    p->ccLearnArmed = true;

    juce::MidiBuffer incoming;
    // The note-on does not disturb learning; controller 1 on channel 5 is learned.
    incoming.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    incoming.addEvent (juce::MidiMessage::controllerEvent (5, 1, 64), 10);
    EXPECT_TRUE (runner.runBlock (-1, incoming).empty());
    EXPECT_EQ (p->morphCC.load(), 1);
    EXPECT_FALSE (p->ccLearnArmed.load());
    // 64 / 127 × 100 ≈ 50.39.
    EXPECT_NEAR (getPlainValue (*p, "morphPos"), 64.0f / 127.0f * 100.0f, 1e-3);

    // Other controllers do nothing; the learnt one works on any channel, the last message stands.
    juce::MidiBuffer more;
    // Controller 7 is ignored; within the block the last learned value, 0 on channel 3, wins over
    // 127.
    more.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 0);
    more.addEvent (juce::MidiMessage::controllerEvent (16, 1, 127), 1);
    more.addEvent (juce::MidiMessage::controllerEvent (3, 1, 0), 2);
    runner.runBlock (-1, more);
    EXPECT_FLOAT_EQ (getPlainValue (*p, "morphPos"), 0.0f);

    juce::MidiBuffer last;
    last.addEvent (juce::MidiMessage::controllerEvent (9, 1, 127), 0);
    runner.runBlock (-1, last);
    EXPECT_FLOAT_EQ (getPlainValue (*p, "morphPos"), 100.0f);
}

TEST (GeneratorStep, HistoryRingWrapsWithItsCount)
{
    auto p = makePlainProcessor (vst3);
    setSyncTiming (*p, 9, 9);
    setPlainValue (*p, "aVelMin", 90.0f);
    setPlainValue (*p, "aVelMax", 90.0f);
    ProcessorRunner runner (*p, 48000.0, 480);
    runner.attachPlayHead();

    const auto expected = packNoteEntry (60, 0, 90);
    // Velocity is shifted by 10 bits: 90 × 1024 + 60.
    EXPECT_EQ (expected, 60 + 90 * 1024);

    // The 65th entry overwrites slot 0.
    while (p->noteHistoryCount.load() < 64)
        runner.runBlock();

    EXPECT_EQ (p->noteHistory[0].load(), expected);
    // Zeroing the slot makes the rewrite by the 65th entry observable.
    p->noteHistory[0] = 0;

    while (p->noteHistoryCount.load() < 65)
        runner.runBlock();

    EXPECT_EQ (p->noteHistory[0].load(), expected);

    // The count wraps past 2^32 and the next entry goes to slot 0 again.
    p->noteHistoryCount = 0xffffffffu;
    p->noteHistory[0] = 0;
    p->noteHistory[63] = 0;

    // The entry made at count 0xffffffff goes to slot 63 (0xffffffff mod 64), and the next one, at
    // count 0, goes to slot 0.
    while (p->noteHistoryCount.load() != 1u)
        runner.runBlock();

    EXPECT_EQ (p->noteHistory[63].load(), expected);
    EXPECT_EQ (p->noteHistory[0].load(), expected);
    // A rest entry adds 512 to the rest index, and its second argument adds 256.
    EXPECT_EQ (packRestEntry (5, 1), 5 + 256 + 512);
}
