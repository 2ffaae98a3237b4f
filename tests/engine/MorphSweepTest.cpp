/*
 * Checks the automatic morph sweep, which moves the morph position from scale A (0 on the display)
 * towards scale B (100 on the display, 1.0 from morphAt) over a bar-synced or free duration.
 * Direct calls to generator.sweep.morphAt and the curve helpers pin down each mode and curve
 * shape. SweepRig drives a processor through ProcessorRunner and a FakePlayHead and reads
 * morphDisplay after runs of blocks. Between runs the tests flip autoSweep, the play head's
 * isPlaying and bpm, sweepSeekRequest and sweepResyncRequested, checking how the sweep takes its
 * position from the manual morphPos and hands it back.
 */
#include "engine/FactoryPresets.h"
#include "tests/engine/GeneratorFixture.h"

using namespace generator_test;

namespace
{
// Plain values for "morphMode"; the cases below show oneShot holding at the end, loop wrapping to
// the start and bounce turning back down.
enum Mode
{
    oneShot,
    loop,
    bounce
};

// Plain values for "morphCurve"; invertMorphCurve also takes a bare int, and the case with 7 shows
// a value outside these behaving as linear.
enum Curve
{
    linear,
    exponential,
    sCurve,
    logarithmic
};

// Sets the duration mode to Sync (0) before the bar count and writes autoSweep last, so the sweep
// starts with mode, curve and length already in place. In the tests below barsIndex 0 gives one
// bar (4 beats), 3 gives eight bars (32 beats) and 4 gives sixteen bars (64 beats).
void setSweep (OrvoAudioProcessor& p, bool on, int mode, int curve, int barsIndex = 3)
{
    setPlainValue (p, "morphDurMode", 0.0f);
    setPlainValue (p, "morphDurBars", (float) barsIndex);
    setPlainValue (p, "morphMode", (float) mode);
    setPlainValue (p, "morphCurve", (float) curve);
    setPlainValue (p, "autoSweep", on ? 1.0f : 0.0f);
}

// Each sweep test starts from a processor that has already run 10 blocks with the given morphPos,
// so the sweep is switched on over a settled manual position. At 120 BPM a 480-sample block at 48
// kHz lasts 0.01 s, which is 0.02 beats.
struct SweepRig
{
    explicit SweepRig (float morphPos = 0.0f) :
        processor (makePlainProcessor (vst3)),
        runner (*processor, 48000.0, 480),
        head (runner.attachPlayHead())
    {
        setPlainValue (*processor, "morphPos", morphPos);
        runner.run (10);
    }

    // The cases below fit a reading that shows the position at the last block's start: after 1171
    // blocks an eight-bar sweep reads 1170 × 0.02 = 23.4 beats, 23.4 / 32 = 73.125.
    double displayAfter (int blocks)
    {
        runner.run (blocks);
        return processor->morphDisplay.load();
    }

    std::unique_ptr<OrvoAudioProcessor> processor;
    ProcessorRunner runner;
    // Tests set isPlaying and bpm on it between runs to stop, restart or slow the host transport.
    FakePlayHead& head;
};
} // namespace

TEST (MorphSweep, ModesAndCurvesShapeThePosition)
{
    auto p = makePlainProcessor (vst3);

    struct Case
    {
        int mode, curve;
        double beat, expected;
    };

    // A one-bar sweep (4 beats) from beat 0.
    const Case cases[] = {
        { oneShot, linear, -1.0, 0.0 },
        { oneShot, linear, 2.0, 0.5 },
        { oneShot, linear, 6.0, 1.0 },
        { loop, linear, 3.0, 0.75 },
        { loop, linear, 4.0, 0.0 },
        { loop, linear, 5.0, 0.25 },
        { bounce, linear, 2.0, 0.5 },
        { bounce, linear, 4.0, 1.0 },
        { bounce, linear, 7.0, 0.25 },
        { bounce, linear, 8.0, 0.0 },
        { bounce, linear, 9.0, 0.25 },
        { oneShot, exponential, 2.0, 0.25 },
        { oneShot, sCurve, 1.0, 0.15625 },
        { oneShot, sCurve, 2.0, 0.5 },
        { oneShot, logarithmic, 2.0, 0.75 },
        { loop, exponential, 6.0, 0.25 },
    };

    // sweepStartBeat is reset for each case, so the beat is also the time since the sweep began.
    // Worked: sCurve at beat 1 is x = 0.25 and 3x² − 2x³ = 0.15625; exponential half way is 0.5² =
    // 0.25 and logarithmic is 1 − 0.5² = 0.75; bounce at beat 7 is three beats down from the top,
    // 1 − 3/4 = 0.25.
    for (const auto& c : cases)
    {
        setSweep (*p, true, c.mode, c.curve, 0);
        p->generator.sweep.sweepStartBeat = 0.0;
        EXPECT_NEAR (p->generator.sweep.morphAt (c.beat, 120.0), c.expected, 1e-12) << c.mode << " " << c.curve << " " << c.beat;
    }

    // No duration at all means scale B; off means the manual position.
    setPlainValue (*p, "morphDurMode", 1.0f);
    // At 0 BPM any duration in beats is zero, so the sweep is already at its end, 1.0.
    EXPECT_DOUBLE_EQ (p->generator.sweep.morphAt (1.0, 0.0), 1.0);
    // In Free mode seconds become beats at the given tempo: 30 s × 120 / 60 = 60 beats.
    EXPECT_NEAR (p->generator.sweep.sweepDurationBeats (120.0), 60.0, 1e-4); // 30 s
    setPlainValue (*p, "autoSweep", 0.0f);
    setPlainValue (*p, "morphPos", 40.0f);
    // With autoSweep off morphAt returns morphPos scaled from percent: 40 gives 0.4.
    EXPECT_NEAR (p->generator.sweep.morphAt (1.0, 120.0), 0.4, 1e-7);
}

TEST (MorphSweep, InverseCurves)
{
    struct Case
    {
        double y;
        int curve;
        double expected, tolerance;
    };

    const Case cases[] = {
        { 0.5, sCurve, 0.5, 0.0 },
        { 0.25, sCurve, 0.3264, 1e-4 },
        { 0.0, sCurve, 0.0, 0.0 },
        { 1.0, sCurve, 1.0, 0.0 },
        { 0.25, exponential, 0.5, 1e-12 },
        { 0.75, logarithmic, 0.5, 1e-12 },
        { 0.3, linear, 0.3, 0.0 },
        { -1.0, linear, 0.0, 0.0 },
        { 2.0, exponential, 1.0, 0.0 },
        { 0.3, 7, 0.3, 0.0 },
    };

    // In these cases inputs below 0 give 0 and inputs above 1 give 1; the sCurve inverse is only
    // approximate, hence its tolerance.
    for (const auto& c : cases)
        EXPECT_NEAR (invertMorphCurve (c.y, c.curve), c.expected, c.tolerance) << c.y << " " << c.curve;

    // Applying the curve after its inverse must give y back within 1e-5 for each of the four
    // curves.
    for (const auto curve : { linear, exponential, sCurve, logarithmic })
        for (const auto y : { 0.05, 0.1, 0.4, 0.6, 0.9, 0.99 })
            EXPECT_NEAR (applyMorphCurve (invertMorphCurve (y, curve), curve), y, 1e-5) << curve << " " << y;
}

TEST (MorphSweep, SwitchingOnContinuesFromTheManualPosition)
{
    struct Case
    {
        float morphPos;
        int mode;
        double atSwitch, after16Beats, after20Beats;
    };

    // An eight-bar sweep: 32 beats; a block is 0.02 beats.
    const Case cases[] = {
        { 50.0f, oneShot, 50.0, 100.0, 100.0 },
        { 99.95f, oneShot, 0.0, 50.0, 62.5 },
        { 100.0f, oneShot, 0.0, 50.0, 62.5 },
        { 100.0f, loop, 0.0, 50.0, 62.5 },
        { 100.0f, bounce, 100.0, 50.0, 37.5 },
        { 0.0f, bounce, 0.0, 50.0, 62.5 },
    };

    // Worked, over 32 beats: from 50 the sweep adds 16/32 of its range in 800 blocks and holds at
    // 100. From 99.95 or 100 a one-shot or loop restarts at 0, reaching 50 after 16 beats and
    // 20/32 = 62.5 after 20, while bounce starts at the top and falls to 50 and then 37.5.
    for (const auto& c : cases)
    {
        SweepRig rig (c.morphPos);
        EXPECT_NEAR (rig.processor->morphDisplay.load(), c.morphPos, 1e-4);

        setSweep (*rig.processor, true, c.mode, linear);
        // The 1e-6 tolerance means the block where the sweep turns on shows exactly the start
        // position, before any of its 0.02 beats count.
        EXPECT_NEAR (rig.displayAfter (1), c.atSwitch, 1e-6) << c.morphPos << " " << c.mode;
        EXPECT_NEAR (rig.displayAfter (800), c.after16Beats, 1e-6) << c.morphPos << " " << c.mode;
        EXPECT_NEAR (rig.displayAfter (200), c.after20Beats, 1e-6) << c.morphPos << " " << c.mode;
    }
}

TEST (MorphSweep, SeekPassesThePositionAtTheNextRunningBlock)
{
    struct Case
    {
        float seek;
        int mode;
        double atSeek, fourBeatsLater;
    };

    const Case cases[] = {
        { 25.0f, oneShot, 25.0, 37.5 },
        { 100.0f, oneShot, 100.0, 100.0 },
        { 100.0f, loop, 0.0, 12.5 },
        { 100.0f, bounce, 100.0, 87.5 },
    };

    // After 100 blocks (2 beats) a seek moves the display at the next block and the request goes
    // back to -1. 200 blocks later the sweep has gone 4 beats, 4/32 = 12.5 further: loop wraps 100
    // to 0 and then reaches 12.5, bounce falls from 100 to 87.5.
    for (const auto& c : cases)
    {
        SweepRig rig;
        setSweep (*rig.processor, true, c.mode, linear);
        rig.runner.run (100);

        rig.processor->sweepSeekRequest = c.seek;
        EXPECT_NEAR (rig.displayAfter (1), c.atSeek, 1e-6) << c.seek << " " << c.mode;
        EXPECT_FLOAT_EQ (rig.processor->sweepSeekRequest.load(), -1.0f);
        EXPECT_NEAR (rig.displayAfter (200), c.fourBeatsLater, 1e-6) << c.seek << " " << c.mode;
    }

    // While stopped the request waits for PLAY, and then survives the start's reset.
    SweepRig rig;
    setSweep (*rig.processor, true, oneShot, linear);
    rig.runner.run (100);
    // Stopping freezes the display; a seek set while stopped must not move it for the next 50
    // blocks.
    rig.head.isPlaying = false;
    const auto held = rig.displayAfter (1);
    rig.processor->sweepSeekRequest = 25.0f;
    EXPECT_DOUBLE_EQ (rig.displayAfter (50), held);
    rig.head.isPlaying = true;
    // Starting again resets the sweep, yet the pending seek still lands at 25.
    EXPECT_NEAR (rig.displayAfter (1), 25.0, 1e-6);

    // Without a sweep the request is dropped.
    setPlainValue (*rig.processor, "autoSweep", 0.0f);
    // With autoSweep off the request is still consumed, but the display keeps showing morphPos.
    rig.processor->sweepSeekRequest = 60.0f;
    rig.runner.runBlock();
    EXPECT_FLOAT_EQ (rig.processor->sweepSeekRequest.load(), -1.0f);
    EXPECT_NEAR (rig.processor->morphDisplay.load(), getPlainValue (*rig.processor, "morphPos"), 1e-4);
}

TEST (MorphSweep, FreeDurationFollowsTempoChangesSyncDoesNot)
{
    // Sync counts 64 beats whatever the tempo; Free counts 30 s, so halving the tempo halves the
    // beats it lasts.
    for (const auto freeDuration : { true, false })
    {
        SweepRig rig;
        setSweep (*rig.processor, true, oneShot, linear, 4); // Sync: 16 bars = 64 beats
        setPlainValue (*rig.processor, "morphDurMode", freeDuration ? 1.0f : 0.0f);
        setPlainValue (*rig.processor, "morphDurFree", 30.0f); // 60 beats at 120 BPM
        rig.runner.run (1);

        rig.runner.run (1499); // up to beat 30 of the sweep
        rig.head.bpm = 60.0;

        // At half the tempo a Free sweep's 30 s are 30 beats: 30 elapsed at 120 BPM become 15.
        const auto halfWay = freeDuration ? 50.0 : 30.0 / 64.0 * 100.0;
        // Sync ignores the tempo change: 30 of its 64 beats is 46.875.
        EXPECT_NEAR (rig.displayAfter (1), halfWay, 1e-4) << freeDuration;

        // A block is now 0.01 beats.
        const auto end = freeDuration ? 100.0 : 45.0 / 64.0 * 100.0;
        // 1500 blocks of 0.01 beats are 15 beats: Free completes its remaining 15 s and reaches
        // 100, Sync reaches 45 / 64 = 70.3125.
        EXPECT_NEAR (rig.displayAfter (1500), end, 1e-4) << freeDuration;
    }
}

TEST (MorphSweep, SwitchingOffWritesThePositionBack)
{
    // The write-back must happen both when the sweep is switched off while running and when the
    // transport has stopped first.
    for (const auto whileStopped : { false, true })
    {
        SweepRig rig;
        setSweep (*rig.processor, true, oneShot, linear);
        const auto display = rig.displayAfter (1171); // 23.4 beats: 73.125

        if (whileStopped)
        {
            rig.head.isPlaying = false;
            rig.runner.runBlock();
        }

        setPlainValue (*rig.processor, "autoSweep", 0.0f);
        rig.runner.runBlock();
        // The position the sweep showed becomes the manual morphPos, so the display does not jump
        // when autoSweep goes off.
        EXPECT_NEAR (getPlainValue (*rig.processor, "morphPos"), (float) display, 1e-4) << whileStopped;
        EXPECT_NEAR (display, 73.125, 1e-6);

        // The manual position then stays where the sweep stopped.
        rig.head.isPlaying = true;
        // 100 more running blocks without the sweep leave the display on the written-back
        // position.
        EXPECT_NEAR (rig.displayAfter (100), display, 1e-4);
    }
}

TEST (MorphSweep, SwitchedOnWhileStoppedShowsTheManualPositionThenStartsFromA)
{
    SweepRig rig (40.0f);
    rig.head.isPlaying = false;
    rig.runner.runBlock();
    setSweep (*rig.processor, true, oneShot, linear);
    // While stopped the switched-on sweep still shows the manual 40; the first running block
    // starts it from A, at 0.
    EXPECT_NEAR (rig.displayAfter (1), 40.0, 1e-4);

    rig.head.isPlaying = true;
    EXPECT_NEAR (rig.displayAfter (1), 0.0, 1e-9);
}

TEST (MorphSweep, PresetResynchronisesTheSweep)
{
    const auto& presets = getFactoryPresets();
    // The loop relies on preset 0 having no sweep and preset 2 having one, so both kinds are
    // checked.
    ASSERT_FALSE (presets[0].autoSweep);
    ASSERT_TRUE (presets[2].autoSweep);

    for (const auto presetIndex : { 0, 2 })
    {
        for (const auto whileStopped : { false, true })
        {
            SweepRig rig;
            setSweep (*rig.processor, true, oneShot, linear);
            // 800 blocks are 16 of 32 beats, about 50, so a restart near 0 is easy to tell apart.
            rig.runner.run (800);
            ASSERT_GT (rig.processor->morphDisplay.load(), 40.0);

            if (whileStopped)
            {
                rig.head.isPlaying = false;
                rig.runner.runBlock();
            }

            // The beat recorded before the preset; a resync while stopped must take it as the new
            // sweep start.
            const auto lastStart = rig.processor->currentBeat.load();
            applyFactoryPreset (rig.processor->parameters, presets[(size_t) presetIndex]);
            // The flag asks the next block to restart the sweep under the preset's settings, and
            // that block clears it.
            rig.processor->sweepResyncRequested = true;
            rig.runner.runBlock();

            // The preset's own "morphPos" stands: no write-back of the old sweep.
            EXPECT_FLOAT_EQ (getPlainValue (*rig.processor, "morphPos"), 0.0f);
            EXPECT_FALSE (rig.processor->sweepResyncRequested.load());

            if (whileStopped)
            {
                // Stopped: the display goes straight to 0 and the start beat is the one recorded
                // before the preset.
                EXPECT_DOUBLE_EQ (rig.processor->morphDisplay.load(), 0.0);
                EXPECT_DOUBLE_EQ (rig.processor->generator.sweep.sweepStartBeat, lastStart);
            }
            else
            {
                // Phase 0 lies at the previous running block's start: the display starts near 0.
                EXPECT_LT (rig.processor->morphDisplay.load(), 1.0) << presetIndex;
            }
        }
    }
}
