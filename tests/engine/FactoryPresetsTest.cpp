/*
 * Checks the ten factory presets against a table written out separately here. Every parameter is
 * first moved off its default, then the preset is applied, and each value is read back. This shows
 * that a preset sets everything it names and puts everything else back to default, and that
 * applying it a second time changes nothing. Applying a preset also notifies the host exactly once
 * for each of the 64 parameters.
 */
#include "engine/FactoryPresets.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

namespace
{
// Turns count on/off parameters named prefix0, prefix1, ... into a bit mask, setting bit i when
// the plain value is above 0.5. For example, with only aNote0 and aNote2 on, the mask is 0b101 =
// 5.
int maskFromParameters (OrvoAudioProcessor& processor, const juce::String& prefix, int count)
{
    int mask = 0;

    for (int i = 0; i < count; ++i)
        if (getPlainValue (processor, prefix + juce::String (i)) > 0.5f)
            mask |= 1 << i;

    return mask;
}

// Counts host notifications per parameter index.
struct NotificationCounter : juce::AudioProcessorListener
{
    // Parameter index mapped to the number of change callbacks received.
    std::map<int, int> counts;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++counts[index]; }
    // Required override; the test only counts per-parameter changes.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// Expected values for one preset. The octaves and velocities arrays run aMin, aMax, bMin, bMax,
// and roots runs a, b.
struct PresetExpectation
{
    const char* name;
    int noteMaskA, noteMaskB, restMaskA, restMaskB;
    int octaves[4], velocities[4], roots[2];
    int intervalMode, intervalSync;
    float intervalFree;
    int lengthMode, lengthSync;
    float lengthFree;
    int autoSweep, morphDurMode, morphDurBars;
    float morphDurFree;
    int morphMode, morphCurve;
};

// The table as published, written out independently of the engine's own table.
const PresetExpectation expectedPresets[] = {
    { "Just an Arp", 0x895, 0x4A9, 0x30, 0, { 4, 6, 4, 6 }, { 70, 115, 70, 115 }, { 0, 0 }, 0, 6, 0.5f, 0, 6, 0.25f, 0, 0, 3, 30, 0, 0 },
    { "Dice Roll", 0x555, 0xFFF, 0x8, 0, { 3, 5, 3, 5 }, { 50, 120, 50, 120 }, { 0, 0 }, 2, 5, 0.5f, 2, 5, 0.25f, 0, 0, 3, 30, 0, 0 },
    { "Pentatonic Drift", 0x295, 0x4A9, 0, 0, { 3, 5, 4, 6 }, { 70, 100, 70, 100 }, { 0, 0 }, 0, 5, 0.5f, 0, 6, 0.25f, 1, 0, 4, 30, 2, 2 },
    { "Octave Climb", 0x91, 0x91, 0, 0, { 1, 2, 6, 7 }, { 80, 110, 80, 110 }, { 0, 0 }, 0, 5, 0.5f, 0, 6, 0.25f, 1, 0, 5, 30, 1, 3 },
    { "Hexatonic Pole", 0x91, 0x89, 0, 0, { 3, 4, 3, 4 }, { 65, 100, 65, 100 }, { 0, 8 }, 0, 4, 0.5f, 0, 4, 0.25f, 1, 0, 3, 30, 2, 0 },
    { "Soft \xe2\x86\x94 Loud", 0xAB5, 0xAB5, 0, 0, { 3, 5, 3, 5 }, { 25, 45, 105, 127 }, { 0, 0 }, 0, 6, 0.5f, 0, 6, 0.25f, 1, 0, 2, 30, 2, 2 },
    { "Major \xe2\x86\x94 Minor", 0xAB5, 0x5AD, 0, 0, { 3, 5, 3, 5 }, { 80, 110, 80, 110 }, { 0, 0 }, 0, 4, 0.5f, 0, 5, 0.25f, 1, 0, 3, 30, 2, 0 },
    { "Sparse \xe2\x86\x92 Dense", 0x81, 0xFFF, 0xE, 0, { 2, 4, 3, 6 }, { 60, 90, 90, 120 }, { 0, 0 }, 0, 5, 0.5f, 0, 5, 0.25f, 1, 0, 4, 30, 0, 1 },
    { "Five \xe2\x86\x92 One", 0x18D, 0x1, 0, 0, { 2, 4, 2, 2 }, { 60, 100, 35, 55 }, { 9, 9 }, 1, 5, 1.2f, 1, 5, 0.8f, 1, 1, 4, 60, 0, 1 },
    { "Order \xe2\x86\x92 Chaos", 0xB5, 0xFFF, 0x1, 0x1, { 2, 2, 2, 2 }, { 75, 105, 60, 120 }, { 0, 0 }, 0, 1, 0.5f, 0, 1, 0.25f, 1, 1, 5, 180, 0, 0 },
};

void scrambleEverything (OrvoAudioProcessor& processor)
{
    // Moves every parameter to the same off-default normalized value, so any parameter a preset
    // fails to set shows up as a mismatch below.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.77f);
}
} // namespace

TEST (FactoryPresets, TableMatchesThePublishedPresets)
{
    const auto& presets = getFactoryPresets();
    // Stops here before indexing expectedPresets, which has exactly ten rows.
    ASSERT_EQ (presets.size(), 10u);
    // Both calls must return the same object, so the table is shared rather than rebuilt on each
    // call.
    EXPECT_EQ (&presets, &getFactoryPresets());

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& e = expectedPresets[i];
        const auto& p = presets[i];
        EXPECT_STREQ (p.name, e.name) << i;
        // The category is derived, not listed in the expected table: "Sweeps" when autoSweep is
        // non-zero, otherwise "Static".
        EXPECT_STREQ (p.category, p.autoSweep != 0 ? "Sweeps" : "Static") << i;
        EXPECT_EQ (p.noteMaskA, e.noteMaskA) << i;
        EXPECT_EQ (p.noteMaskB, e.noteMaskB) << i;
        EXPECT_EQ (p.restMaskA, e.restMaskA) << i;
        EXPECT_EQ (p.restMaskB, e.restMaskB) << i;
    }

    // Index 32 reduces to bit 0, already set by 0, and 33 to bit 1, so the mask is 0b11.
    EXPECT_EQ (noteMaskOf ({ 0, 32, 33 }), 0x3); // only the low five bits of an index count
}

TEST (FactoryPresets, ApplyingEachPresetGivesItsValues)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    const auto& presets = getFactoryPresets();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (presets[i].name);
        const auto& e = expectedPresets[i];
        auto& p = *processor;

        scrambleEverything (p);
        applyFactoryPreset (p.parameters, presets[i]);

        // The preset is applied again at the end of the first pass (see the end of this loop), so
        // the second pass checks values after a repeated application.
        for (int pass = 0; pass < 2; ++pass) // applying twice gives the same values
        {
            EXPECT_EQ (maskFromParameters (p, "aNote", 12), e.noteMaskA);
            EXPECT_EQ (maskFromParameters (p, "bNote", 12), e.noteMaskB);
            EXPECT_EQ (maskFromParameters (p, "aRest", 6), e.restMaskA);
            EXPECT_EQ (maskFromParameters (p, "bRest", 6), e.restMaskB);
            EXPECT_EQ (getPlainValue (p, "aOctMin"), e.octaves[0]);
            EXPECT_EQ (getPlainValue (p, "aOctMax"), e.octaves[1]);
            EXPECT_EQ (getPlainValue (p, "bOctMin"), e.octaves[2]);
            EXPECT_EQ (getPlainValue (p, "bOctMax"), e.octaves[3]);
            EXPECT_EQ (getPlainValue (p, "aVelMin"), e.velocities[0]);
            EXPECT_EQ (getPlainValue (p, "aVelMax"), e.velocities[1]);
            EXPECT_EQ (getPlainValue (p, "bVelMin"), e.velocities[2]);
            EXPECT_EQ (getPlainValue (p, "bVelMax"), e.velocities[3]);
            EXPECT_EQ (getPlainValue (p, "aRoot"), e.roots[0]);
            EXPECT_EQ (getPlainValue (p, "bRoot"), e.roots[1]);
            EXPECT_EQ (getPlainValue (p, "intervalMode"), e.intervalMode);
            EXPECT_EQ (getPlainValue (p, "intervalSync"), e.intervalSync);
            EXPECT_NEAR (getPlainValue (p, "intervalFree"), e.intervalFree, 1.0e-4);
            EXPECT_EQ (getPlainValue (p, "lengthMode"), e.lengthMode);
            EXPECT_EQ (getPlainValue (p, "lengthSync"), e.lengthSync);
            EXPECT_NEAR (getPlainValue (p, "lengthFree"), e.lengthFree, 1.0e-4);
            EXPECT_EQ (getPlainValue (p, "autoSweep"), e.autoSweep);
            EXPECT_EQ (getPlainValue (p, "morphDurMode"), e.morphDurMode);
            EXPECT_EQ (getPlainValue (p, "morphDurBars"), e.morphDurBars);
            EXPECT_NEAR (getPlainValue (p, "morphDurFree"), e.morphDurFree, 1.0e-2);
            EXPECT_EQ (getPlainValue (p, "morphMode"), e.morphMode);
            EXPECT_EQ (getPlainValue (p, "morphCurve"), e.morphCurve);

            // What a preset does not name returns to its default; the morph goes back to A.
            EXPECT_EQ (getPlainValue (p, "morphPos"), 0.0f);
            EXPECT_EQ (getPlainValue (p, "freeze"), 0.0f);
            EXPECT_EQ (getPlainValue (p, "transpose"), 0.0f);
            EXPECT_EQ (getPlainValue (p, "synthVol"), 0.0f);
            EXPECT_EQ (getPlainValue (p, "tempoSource"), 0.0f);
            // 120 is the internalTempo default; the preset resets it like the other unnamed
            // parameters.
            EXPECT_NEAR (getPlainValue (p, "internalTempo"), 120.0f, 1.0e-3);

            applyFactoryPreset (p.parameters, presets[i]);
        }
    }
}

TEST (FactoryPresets, EveryParameterIsNotifiedOnce)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    NotificationCounter counter;
    processor->addListener (&counter);

    // The values already equal preset 0's, so each notification comes from the apply itself and
    // not from a value change.
    applyFactoryPreset (processor->parameters, getFactoryPresets()[0]); // values unchanged since construction

    processor->removeListener (&counter);
    // All 64 parameter indices must be reported, including those whose value did not change, and
    // each exactly once.
    ASSERT_EQ (counter.counts.size(), 64u);

    for (const auto& [index, count] : counter.counts)
        EXPECT_EQ (count, 1) << index;
}
