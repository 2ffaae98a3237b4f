/*
 * Checks the processor's parameter layout against fixed tables: the order and names a host sees,
 * each range and default, resetting to defaults, the text shown for values, and the order of the
 * choice lists. Most tests build their own processor through makeProcessor as a VST3 wrapper, so
 * no state is shared between tests. Parameters are looked up either by 1-based host position or by
 * id, and each table row adds its position or id to the failure message.
 */
#include "engine/Parameters.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

namespace
{
// Turns a 1-based host position into the 0-based index of getParameters(), so position 64 reads
// index 63. The result is null when the parameter there is not a RangedAudioParameter, and callers
// assert against that.
juce::RangedAudioParameter* parameterAt (OrvoAudioProcessor& processor, int position)
{
    return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[position - 1]);
}
} // namespace

TEST (Parameters, HostOrderAndNames)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // The count is asserted before anything else so the position lookups below stay inside the
    // list.
    ASSERT_EQ (processor->getParameters().size(), 64);

    // Samples the 64 positions rather than listing all of them: the first and last of each
    // repeated run, plus every global parameter. Positions 15 to 20 are the six rests in
    // restLengthNames order, so aRest0 is named for length 2 and aRest5 for 1/16.
    const std::vector<std::tuple<int, const char*, const char*>> expected {
        { 1, "aNote0", "A: Note 1" },
        { 12, "aNote11", "A: Note 12" },
        { 13, "aOctMin", "A: Octave Min" },
        { 14, "aOctMax", "A: Octave Max" },
        { 15, "aRest0", "A: Rest 2" },
        { 20, "aRest5", "A: Rest 1/16" },
        { 21, "aRoot", "A: Root" },
        { 22, "aVelMin", "A: Velocity Min" },
        { 23, "aVelMax", "A: Velocity Max" },
        { 24, "bNote0", "B: Note 1" },
        { 43, "bRest5", "B: Rest 1/16" },
        { 46, "bVelMax", "B: Velocity Max" },
        { 47, "intervalMode", "Interval Mode" },
        { 48, "intervalSync", "Note Interval" },
        { 49, "intervalFree", "Interval (Free)" },
        { 50, "lengthMode", "Length Mode" },
        { 51, "lengthSync", "Note Length" },
        { 52, "lengthFree", "Length (Free)" },
        { 53, "morphPos", "Morph Position" },
        { 54, "autoSweep", "Auto-Sweep" },
        { 55, "morphDurMode", "Morph Duration Mode" },
        { 56, "morphDurBars", "Morph Duration (bars)" },
        { 57, "morphDurFree", "Morph Duration (time)" },
        { 58, "morphMode", "Morph Mode" },
        { 59, "morphCurve", "Morph Curve" },
        { 60, "freeze", "Freeze" },
        { 61, "transpose", "Transpose" },
        { 62, "synthVol", "Synth Volume" },
        { 63, "tempoSource", "Tempo Source" },
        { 64, "internalTempo", "Internal Tempo" },
    };

    for (const auto& [position, id, name] : expected)
    {
        auto* parameter = parameterAt (*processor, position);
        ASSERT_NE (parameter, nullptr) << position;
        EXPECT_EQ (parameter->paramID, juce::String (id)) << position;
        // 100 characters is more than any expected name, so no name is cut. The UTF-8 conversion
        // makes the table text decode the same way as the processor's strings.
        EXPECT_EQ (parameter->getName (100), juce::String (juce::CharPointer_UTF8 (name))) << position;
        // Every sampled parameter must have version hint 1, be automatable, not be a
        // meta-parameter and carry no unit label.
        EXPECT_EQ (parameter->getVersionHint(), 1) << id;
        EXPECT_TRUE (parameter->isAutomatable()) << id;
        EXPECT_FALSE (parameter->isMetaParameter()) << id;
        EXPECT_TRUE (parameter->getLabel().isEmpty()) << id;
    }

    // Scale B repeats scale A's block with the other letter and prefix.
    for (int i = 1; i <= 23; ++i)
    {
        // Position i + 23 is the matching B parameter, so 1 pairs with 24 and 23 with 46. Only the
        // first letter of the id changes, so aNote0 becomes bNote0.
        const auto a = parameterAt (*processor, i)->paramID;
        const auto b = parameterAt (*processor, i + 23)->paramID;
        EXPECT_EQ (b, "b" + a.substring (1));
        // Names swap the two-character "A:" prefix for "B:", so "A: Note 1" becomes "B: Note 1".
        EXPECT_EQ (parameterAt (*processor, i + 23)->getName (100), "B:" + parameterAt (*processor, i)->getName (100).substring (2));
    }
}

TEST (Parameters, RangesAndDefaults)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    // One expected range per id, all in plain units: start, end, step interval (0 means
    // continuous), skew and default.
    struct Case
    {
        const char* id;
        float start, end, interval, skew, defaultValue;
    };

    // The octave and velocity rows mix A and B ids, and the other side of each pair is not checked
    // here.
    const Case cases[] = {
        { "aOctMin", 0, 8, 1, 1, 3 },
        { "bOctMax", 0, 8, 1, 1, 5 },
        { "aVelMin", 0, 127, 1, 1, 1 },
        { "bVelMax", 0, 127, 1, 1, 127 },
        { "aRoot", 0, 11, 1, 1, 0 },
        { "intervalSync", 0, 9, 1, 1, 4 },
        { "intervalFree", 0.01f, 60, 0, 0.3f, 0.5f },
        { "lengthSync", 0, 9, 1, 1, 5 },
        { "lengthFree", 0.01f, 60, 0, 0.3f, 0.25f },
        { "morphPos", 0, 100, 0, 1, 0 },
        { "morphDurBars", 0, 6, 1, 1, 3 },
        { "morphDurFree", 1, 36000, 0, 0.13f, 30 },
        { "morphMode", 0, 2, 1, 1, 0 },
        { "morphCurve", 0, 3, 1, 1, 0 },
        { "transpose", -24, 24, 1, 1, 0 },
        { "synthVol", -36, 6, 0.1f, 1, 0 },
        { "tempoSource", 0, 1, 1, 1, 0 },
        { "internalTempo", 20, 300, 0.1f, 1, 120 },
    };

    for (const auto& c : cases)
    {
        auto* parameter = processor->parameters.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.start) << c.id;
        EXPECT_FLOAT_EQ (range.end, c.end) << c.id;
        EXPECT_FLOAT_EQ (range.interval, c.interval) << c.id;
        EXPECT_FLOAT_EQ (range.skew, c.skew) << c.id;
        // A symmetric skew would bend the curve about the range midpoint; every range here must
        // skew from the start instead.
        EXPECT_FALSE (range.symmetricSkew) << c.id;
        // The default is stored normalised, so it is converted back to plain units before
        // comparing. The tolerance absorbs rounding through skewed ranges such as intervalFree's
        // 0.3.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), c.defaultValue, 1.0e-4) << c.id;
    }

    // The note defaults: C major for A, C natural minor for B; one rest on by default, on A only.
    for (int i = 0; i < 12; ++i)
    {
        // Pitch classes count up from C. The major set gives C D E F G A B, and the natural minor
        // set gives C D D# F G G# A#.
        const bool inMajor = juce::Array<int> { 0, 2, 4, 5, 7, 9, 11 }.contains (i);
        const bool inMinor = juce::Array<int> { 0, 2, 3, 5, 7, 8, 10 }.contains (i);
        // Note toggles compare their normalised defaults directly: 1 for a note in the scale, 0
        // otherwise.
        EXPECT_EQ (processor->parameters.getParameter ("aNote" + juce::String (i))->getDefaultValue(), inMajor ? 1.0f : 0.0f) << i;
        EXPECT_EQ (processor->parameters.getParameter ("bNote" + juce::String (i))->getDefaultValue(), inMinor ? 1.0f : 0.0f) << i;
    }

    for (int j = 0; j < 6; ++j)
    {
        // Only aRest3, the 1/4 entry of restLengthNames, defaults on. Every B rest defaults off.
        EXPECT_EQ (processor->parameters.getParameter ("aRest" + juce::String (j))->getDefaultValue(), j == 3 ? 1.0f : 0.0f) << j;
        EXPECT_EQ (processor->parameters.getParameter ("bRest" + juce::String (j))->getDefaultValue(), 0.0f) << j;
    }
}

TEST (Parameters, ResetToDefault)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    // Each row names an id, a value other than its default, and the expected default. The bRest3
    // row shows B's rest default is off even though A's is on. The aVelMin row shows the default
    // is 1, not the range start 0.
    const std::vector<std::tuple<const char*, float, float>> cases {
        { "aRest3", 0.0f, 1.0f },
        { "bRest3", 1.0f, 0.0f },
        { "aVelMin", 0.0f, 1.0f },
    };

    for (const auto& [id, other, expectedDefault] : cases)
    {
        setPlainValue (*processor, id, other);
        // Asserting that the set took hold guarantees the later check sees a real change back.
        ASSERT_EQ (getPlainValue (*processor, id), other) << id;

        auto* parameter = processor->parameters.getParameter (id);
        // The reset uses the normalised default from getDefaultValue through the host-notifying
        // setter, and the result is read back in plain units.
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        EXPECT_EQ (getPlainValue (*processor, id), expectedDefault) << id;
    }
}

TEST (Parameters, ValueTexts)
{
    // The rows trace the formatters' rounding boundaries. formatSeconds shows whole milliseconds
    // below one second, so 0.9996 s becomes "1000 ms", and one decimal of seconds from 1 s on.
    // formatDuration shows whole seconds below 60, so 59.6 becomes "60 s", then one decimal of
    // minutes up to 599 s ("10.0 min"), then whole minutes from 600 s. Semitones get a plus sign
    // only above zero, and decibels never do.
    const std::vector<std::pair<juce::String, const char*>> cases {
        { formatSeconds (0.01f), "10 ms" },
        { formatSeconds (0.5f), "500 ms" },
        { formatSeconds (0.9996f), "1000 ms" },
        { formatSeconds (1.0f), "1.0 s" },
        { formatSeconds (2.25f), "2.3 s" },
        { formatSeconds (60.0f), "60.0 s" },
        { formatDuration (30.0f), "30 s" },
        { formatDuration (59.6f), "60 s" },
        { formatDuration (60.0f), "1.0 min" },
        { formatDuration (90.0f), "1.5 min" },
        { formatDuration (599.0f), "10.0 min" },
        { formatDuration (600.0f), "10 min" },
        { formatDuration (36000.0f), "600 min" },
        { formatSemitones (0), "0 semitones" },
        { formatSemitones (1), "+1 semitones" },
        { formatSemitones (-24), "-24 semitones" },
        { formatDecibels (-36.0f), "-36.0 dB" },
        { formatDecibels (0.0f), "0.0 dB" },
        { formatDecibels (6.0f), "6.0 dB" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (text, juce::String (expected));
}

TEST (Parameters, HostTextIsNeverShortened)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    const std::vector<std::tuple<const char*, float, const char*>> cases {
        { "intervalFree", 2.25f, "2.3 s" },
        { "lengthFree", 0.5f, "500 ms" },
        { "morphDurFree", 90.0f, "1.5 min" },
        { "transpose", -24.0f, "-24 semitones" },
        { "synthVol", -36.0f, "-36.0 dB" },
        { "intervalSync", 4.0f, "1/4" },
        { "tempoSource", 1.0f, "Free-Run" },
    };

    for (const auto& [id, plain, expected] : cases)
    {
        auto* parameter = processor->parameters.getParameter (id);
        // A maximum length of 4 is shorter than most expected strings, so this fails if the
        // parameters honour the limit by cutting the text. intervalSync at 4 shows "1/4", the
        // fifth entry of syncDivisionNames.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (plain), 4), juce::String (expected)) << id;
    }
}

// Pins the order of every choice list, since the index-valued parameters read their text from
// these lists. Moving an entry would change what each stored index means.
TEST (Parameters, ChoiceLists)
{
    EXPECT_EQ (noteNames.joinIntoString (" "), "C C# D D# E F F# G G# A A# B");
    EXPECT_EQ (restLengthNames.joinIntoString (" "), "2 1 1/2 1/4 1/8 1/16");
    EXPECT_EQ (syncDivisionNames.joinIntoString (" "), "4 2 1 1/2 1/4 1/8 1/16 1/32 1/64 1/128");
    EXPECT_EQ (randomDivisionNames.joinIntoString (" "), "1/16 1/8 1/4 1/2");
    EXPECT_EQ (timingModeNames.joinIntoString (" "), "Sync Free Random");
    EXPECT_EQ (durationModeNames.joinIntoString (" "), "Sync Free");
    EXPECT_EQ (sweepBarNames.joinIntoString (" "), "1 2 4 8 16 32 64");
    EXPECT_EQ (morphModeNames.joinIntoString (" "), "One-Shot Loop Bounce");
    EXPECT_EQ (morphCurveNames.joinIntoString (" "), "Linear Exponential S-Curve Logarithmic");
    EXPECT_EQ (tempoSourceNames.joinIntoString (" "), "Host Free-Run");
}
