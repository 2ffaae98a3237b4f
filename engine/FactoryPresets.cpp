/*
 * Builds the constant table of factory presets and writes one of them into a processor's parameter
 * tree. applyFactoryPreset sends each field through a PresetWriter, which calls
 * writePlainParameter and records every identifier the tree accepted. The two scales go through
 * applyScalePreset, which expands their note and rest bit masks into one switch parameter per
 * slot. Every parameter with an ID that was not written is then reset to its default, so nothing
 * from the earlier state survives a preset.
 */
#include "engine/FactoryPresets.h"

// Sets bit i for each index i; value & 31 keeps the shift inside 32 bits, so { 0, 4, 7 } gives 1 +
// 16 + 128 = 145, an index of 33 lands on bit 1, and a duplicate sets its bit only once.
int32_t noteMaskOf (std::initializer_list<int> indices)
{
    int32_t mask = 0;

    for (auto value : indices)
        mask |= (int32_t) (1u << (unsigned) (value & 31));

    return mask;
}

namespace
{
const std::initializer_list<int> allTwelve { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };

// Rest masks reuse noteMaskOf with rest slots as bit positions: noteMaskOf ({ 4, 5 }) = 48 turns
// on the 1/8 and 1/16 rests of "Just an Arp". Values follow the field order of FactoryPreset.
std::vector<FactoryPreset> buildFactoryPresets()
{
    // Rest slots: 0 = 2 bars, 1 = 1, 2 = 1/2, 3 = 1/4, 4 = 1/8, 5 = 1/16.
    return {
        // category, name, notes A, notes B, rests A, rests B, octaves A, octaves B, velocities A, velocities B,
        // interval mode/sync, length mode/sync, sweep, duration mode/bars/free, mode, curve, roots, free interval/length
        { "Static", "Just an Arp", noteMaskOf ({ 0, 2, 4, 7, 11 }), noteMaskOf ({ 0, 3, 5, 7, 10 }), noteMaskOf ({ 4, 5 }), 0, 4, 6, 4, 6, 70, 115, 70, 115, 0, 6, 0, 6, 0, 0, 3, 30.0f, 0, 0, 0, 0, 0.5f, 0.25f },
        { "Static", "Dice Roll", noteMaskOf ({ 0, 2, 4, 6, 8, 10 }), noteMaskOf (allTwelve), noteMaskOf ({ 3 }), 0, 3, 5, 3, 5, 50, 120, 50, 120, 2, 5, 2, 5, 0, 0, 3, 30.0f, 0, 0, 0, 0, 0.5f, 0.25f },
        { "Sweeps", "Pentatonic Drift", noteMaskOf ({ 0, 2, 4, 7, 9 }), noteMaskOf ({ 0, 3, 5, 7, 10 }), 0, 0, 3, 5, 4, 6, 70, 100, 70, 100, 0, 5, 0, 6, 1, 0, 4, 30.0f, 2, 2, 0, 0, 0.5f, 0.25f },
        { "Sweeps", "Octave Climb", noteMaskOf ({ 0, 4, 7 }), noteMaskOf ({ 0, 4, 7 }), 0, 0, 1, 2, 6, 7, 80, 110, 80, 110, 0, 5, 0, 6, 1, 0, 5, 30.0f, 1, 3, 0, 0, 0.5f, 0.25f },
        { "Sweeps", "Hexatonic Pole", noteMaskOf ({ 0, 4, 7 }), noteMaskOf ({ 0, 3, 7 }), 0, 0, 3, 4, 3, 4, 65, 100, 65, 100, 0, 4, 0, 4, 1, 0, 3, 30.0f, 2, 0, 0, 8, 0.5f, 0.25f },
        { "Sweeps", "Soft \u2194 Loud", noteMaskOf ({ 0, 2, 4, 5, 7, 9, 11 }), noteMaskOf ({ 0, 2, 4, 5, 7, 9, 11 }), 0, 0, 3, 5, 3, 5, 25, 45, 105, 127, 0, 6, 0, 6, 1, 0, 2, 30.0f, 2, 2, 0, 0, 0.5f, 0.25f },
        { "Sweeps", "Major \u2194 Minor", noteMaskOf ({ 0, 2, 4, 5, 7, 9, 11 }), noteMaskOf ({ 0, 2, 3, 5, 7, 8, 10 }), 0, 0, 3, 5, 3, 5, 80, 110, 80, 110, 0, 4, 0, 5, 1, 0, 3, 30.0f, 2, 0, 0, 0, 0.5f, 0.25f },
        { "Sweeps", "Sparse \u2192 Dense", noteMaskOf ({ 0, 7 }), noteMaskOf (allTwelve), noteMaskOf ({ 1, 2, 3 }), 0, 2, 4, 3, 6, 60, 90, 90, 120, 0, 5, 0, 5, 1, 0, 4, 30.0f, 0, 1, 0, 0, 0.5f, 0.25f },
        { "Sweeps", "Five \u2192 One", noteMaskOf ({ 0, 2, 3, 7, 8 }), noteMaskOf ({ 0 }), 0, 0, 2, 4, 2, 2, 60, 100, 35, 55, 1, 5, 1, 5, 1, 1, 4, 60.0f, 0, 1, 9, 9, 1.2f, 0.8f },
        { "Sweeps", "Order \u2192 Chaos", noteMaskOf ({ 0, 2, 4, 5, 7 }), noteMaskOf (allTwelve), noteMaskOf ({ 0 }), noteMaskOf ({ 0 }), 2, 2, 2, 2, 75, 105, 60, 120, 0, 1, 0, 1, 1, 1, 5, 180.0f, 0, 0, 0, 0, 0.5f, 0.25f },
    };
}

// Writes parameters and remembers which ones it wrote, so the rest can be reset afterwards.
struct PresetWriter
{
    juce::AudioProcessorValueTreeState& parameters;
    juce::StringArray written;

    // A name the tree lacks is skipped and left out of written, so it plays no part in the reset
    // that follows.
    void operator() (const juce::String& identifier, float plainValue)
    {
        if (writePlainParameter (parameters, identifier, plainValue))
            written.add (identifier);
    }
};

// The letter prefixes every name, so 'a' writes "aNote0" to "aNote11", "aRest0" to "aRest5" and
// "aOctMin" and so on.
void applyScalePreset (PresetWriter& writer, char letter, int32_t noteMask, int32_t restMask, int32_t octMin, int32_t octMax, int32_t velMin, int32_t velMax)
{
    // Going through uint8 keeps a char with its high bit set from turning into a negative
    // character code.
    const auto s = juce::String::charToString ((juce::juce_wchar) (juce::uint8) letter);

    // Bit i becomes 1 or 0: a mask of 145 switches on aNote0, aNote4 and aNote7. Bits above 11 are
    // never read.
    for (int i = 0; i < 12; ++i)
        writer (s + "Note" + juce::String (i), (noteMask >> i) & 1 ? 1.0f : 0.0f);

    // Only bits 0 to 5 are read, one for each rest slot.
    for (int j = 0; j < 6; ++j)
        writer (s + "Rest" + juce::String (j), (restMask >> j) & 1 ? 1.0f : 0.0f);

    writer (s + "OctMin", (float) octMin);
    writer (s + "OctMax", (float) octMax);
    writer (s + "VelMin", (float) velMin);
    writer (s + "VelMax", (float) velMax);
}
} // namespace

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // A function-local static, so the table is built on the first call only.
    static const std::vector<FactoryPreset> presets = buildFactoryPresets();
    return presets;
}

bool writePlainParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& identifier, float plainValue)
{
    auto* parameter = parameters.getParameter (identifier);

    if (parameter == nullptr)
        return false;

    const auto& range = parameter->getNormalisableRange();
    // Snapping first brings a value outside the range or between its steps onto a legal one before
    // it is normalised to 0..1.
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    return true;
}

void applyFactoryPreset (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset)
{
    PresetWriter writer { parameters, {} };

    applyScalePreset (writer, 'a', preset.noteMaskA, preset.restMaskA, preset.octMinA, preset.octMaxA, preset.velMinA, preset.velMaxA);
    applyScalePreset (writer, 'b', preset.noteMaskB, preset.restMaskB, preset.octMinB, preset.octMaxB, preset.velMinB, preset.velMaxB);

    writer ("intervalMode", (float) preset.intervalMode);
    writer ("intervalSync", (float) preset.intervalSync);
    writer ("intervalFree", preset.intervalFree);
    writer ("lengthMode", (float) preset.lengthMode);
    writer ("lengthSync", (float) preset.lengthSync);
    writer ("lengthFree", preset.lengthFree);
    writer ("morphDurMode", (float) preset.morphDurMode);
    writer ("morphDurBars", (float) preset.morphDurBars);
    writer ("morphDurFree", preset.morphDurFree);
    writer ("morphMode", (float) preset.morphMode);
    writer ("morphCurve", (float) preset.morphCurve);
    // Every preset starts at position 0, whatever the table holds.
    writer ("morphPos", 0.0f);
    writer ("autoSweep", (float) preset.autoSweep);
    writer ("aRoot", (float) preset.rootA);
    writer ("bRoot", (float) preset.rootB);

    // Anything left unwritten returns to its normalised default; parameters without an ID, or not
    // ranged, keep their value.
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr || writer.written.contains (withId->paramID))
            continue;

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
    }
}
