/*
 * Builds the plug-in's parameter layout: two scales with identical parameter sets under the
 * identifier letters a and b, then the shared timing, morph, freeze, transpose, volume and tempo
 * controls. Choice parameters take their options from the name tables defined first, by index.
 * Every identifier carries version hint 1. The formatters turn seconds, durations, semitones and
 * decibels into the text a host shows.
 */
#include "engine/Parameters.h"

#include <cmath>

// Defined in table order in this one translation unit, so static initialisation builds them in
// that order and destroys them in reverse.
const juce::StringArray noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
// Slot j's name ends the rest parameter's display name, so slot 3 reads "A: Rest 1/4".
const juce::StringArray restLengthNames { "2", "1", "1/2", "1/4", "1/8", "1/16" };
const juce::StringArray syncDivisionNames { "4", "2", "1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128" };
const juce::StringArray randomDivisionNames { "1/16", "1/8", "1/4", "1/2" };
const juce::StringArray timingModeNames { "Sync", "Free", "Random" };
const juce::StringArray durationModeNames { "Sync", "Free" };
const juce::StringArray sweepBarNames { "1", "2", "4", "8", "16", "32", "64" };
const juce::StringArray morphModeNames { "One-Shot", "Loop", "Bounce" };
const juce::StringArray morphCurveNames { "Linear", "Exponential", "S-Curve", "Logarithmic" };
const juce::StringArray tempoSourceNames { "Host", "Free-Run" };

namespace
{
// One decimal, rounded half away from zero: the C library would round an exact tie such as 2.25
// to even.
juce::String oneDecimal (double value)
{
    // Scaling by ten before rounding keeps one decimal: 2.25 gives 22.5, which rounds to 23, so
    // the text is "2.3".
    return juce::String (std::round (value * 10.0) / 10.0, 1);
}
} // namespace

juce::String formatSeconds (float seconds, int)
{
    // Under one second the text is whole milliseconds, 0.25 giving "250 ms"; from one second up it
    // is seconds to one decimal, 2.25 giving "2.3 s".
    if (seconds < 1.0f)
        return juce::String (std::lroundf (seconds * 1000.0f)) + " ms";

    return oneDecimal (seconds) + " s";
}

juce::String formatDuration (float seconds, int)
{
    // Under a minute the text is whole seconds; below ten minutes it is minutes to one decimal, 90
    // s giving "1.5 min"; beyond that it is whole minutes, the 36000 s maximum giving "600 min".
    if (seconds < 60.0f)
        return juce::String (std::lroundf (seconds)) + " s";

    const auto minutes = (double) seconds / 60.0;

    if (minutes < 10.0)
        return oneDecimal (minutes) + " min";

    return juce::String (minutes, 0) + " min";
}

juce::String formatSemitones (int semitones, int)
{
    // Only positive values get an explicit plus: 5 gives "+5 semitones", 0 gives "0 semitones",
    // and -3 keeps its own minus sign.
    return juce::String (semitones > 0 ? "+" : "") + juce::String (semitones) + " semitones";
}

juce::String formatDecibels (float decibels, int)
{
    return oneDecimal (decibels) + " dB";
}

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::String& identifier,
                                                                 const juce::String& displayName,
                                                                 const juce::StringArray& choices,
                                                                 int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { identifier, 1 },
                                                         displayName,
                                                         choices,
                                                         defaultIndex);
}

namespace
{
juce::ParameterID idFor (const juce::String& identifier)
{
    return juce::ParameterID { identifier, 1 };
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& identifier,
                                                      const juce::String& displayName,
                                                      juce::NormalisableRange<float> range,
                                                      float defaultValue,
                                                      juce::String (*toText) (float, int))
{
    auto attributes = juce::AudioParameterFloatAttributes();

    // Without a formatter the parameter keeps the library's default text.
    if (toText != nullptr)
        attributes = attributes.withStringFromValueFunction (toText);

    return std::make_unique<juce::AudioParameterFloat> (idFor (identifier), displayName, range, defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterInt> makeInt (const juce::String& identifier,
                                                  const juce::String& displayName,
                                                  int minimum,
                                                  int maximum,
                                                  int defaultValue,
                                                  juce::String (*toText) (int, int) = nullptr)
{
    auto attributes = juce::AudioParameterIntAttributes();

    if (toText != nullptr)
        attributes = attributes.withStringFromValueFunction (toText);

    return std::make_unique<juce::AudioParameterInt> (idFor (identifier), displayName, minimum, maximum, defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::String& identifier,
                                                    const juce::String& displayName,
                                                    bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (idFor (identifier), displayName, defaultValue);
}

// Each listed pitch class must lie in 0..11, since it is used directly as an index into the flags.
std::array<bool, 12> maskOf (std::initializer_list<int> pitchClasses)
{
    std::array<bool, 12> flags {};

    for (auto pc : pitchClasses)
        flags[(size_t) pc] = true;

    return flags;
}
} // namespace

void addScaleParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         char letter,
                         const juce::String& prefix,
                         const std::array<bool, 12>& noteDefaults,
                         int defaultRest)
{
    // The cast through uint8 keeps the letter's character code unsigned. Identifiers count notes
    // from 0 ("aNote0") while display names count from 1 ("A: Note 1").
    const juce::String s = juce::String::charToString ((juce::juce_wchar) (juce::uint8) letter);

    for (int i = 0; i < 12; ++i)
        layout.add (makeBool (s + "Note" + juce::String (i), prefix + " Note " + juce::String (i + 1), noteDefaults[(size_t) i]));

    // Both octave limits range over 0..8, with defaults spanning octaves 3 to 5.
    layout.add (makeInt (s + "OctMin", prefix + " Octave Min", 0, 8, 3));
    layout.add (makeInt (s + "OctMax", prefix + " Octave Max", 0, 8, 5));

    // Only the slot equal to defaultRest starts enabled; -1 matches no slot, so every rest starts
    // off.
    for (int j = 0; j < 6; ++j)
        layout.add (makeBool (s + "Rest" + juce::String (j), prefix + " Rest " + restLengthNames[j], j == defaultRest));

    layout.add (makeChoiceParameter (s + "Root", prefix + " Root", noteNames, 0));
    // Velocities range over 0..127 and default to the full 1..127 span.
    layout.add (makeInt (s + "VelMin", prefix + " Velocity Min", 0, 127, 1));
    layout.add (makeInt (s + "VelMax", prefix + " Velocity Max", 0, 127, 127));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Scale A defaults to the major-scale pitch classes with the 1/4 rest on; scale B to the
    // natural-minor pitch classes with no rest.
    addScaleParameters (layout, 'a', "A:", maskOf ({ 0, 2, 4, 5, 7, 9, 11 }), 3);
    addScaleParameters (layout, 'b', "B:", maskOf ({ 0, 2, 3, 5, 7, 8, 10 }), -1);

    // From 0.01 s to 60 s, continuous; the 0.3 skew gives short times more of the control's
    // travel.
    const juce::NormalisableRange<float> secondsRange { 0.01f, 60.0f, 0.0f, 0.3f };

    layout.add (makeChoiceParameter ("intervalMode", "Interval Mode", timingModeNames, 0));
    // Default indexes select "1/4" for the note interval and "1/8" for the note length.
    layout.add (makeChoiceParameter ("intervalSync", "Note Interval", syncDivisionNames, 4));
    layout.add (makeFloat ("intervalFree", "Interval (Free)", secondsRange, 0.5f, formatSeconds));
    layout.add (makeChoiceParameter ("lengthMode", "Length Mode", timingModeNames, 0));
    layout.add (makeChoiceParameter ("lengthSync", "Note Length", syncDivisionNames, 5));
    layout.add (makeFloat ("lengthFree", "Length (Free)", secondsRange, 0.25f, formatSeconds));
    layout.add (makeFloat ("morphPos", "Morph Position", { 0.0f, 100.0f, 0.0f, 1.0f }, 0.0f, nullptr));
    layout.add (makeBool ("autoSweep", "Auto-Sweep", false));
    layout.add (makeChoiceParameter ("morphDurMode", "Morph Duration Mode", durationModeNames, 0));
    // Index 3 selects 8 bars; the free duration runs from 1 s to 36000 s, defaulting to 30 s, with
    // a 0.13 skew favouring short durations.
    layout.add (makeChoiceParameter ("morphDurBars", "Morph Duration (bars)", sweepBarNames, 3));
    layout.add (makeFloat ("morphDurFree", "Morph Duration (time)", { 1.0f, 36000.0f, 0.0f, 0.13f }, 30.0f, formatDuration));
    layout.add (makeChoiceParameter ("morphMode", "Morph Mode", morphModeNames, 0));
    layout.add (makeChoiceParameter ("morphCurve", "Morph Curve", morphCurveNames, 0));
    layout.add (makeBool ("freeze", "Freeze", false));
    layout.add (makeInt ("transpose", "Transpose", -24, 24, 0, formatSemitones));
    // Volume in decibels from -36 to +6 in 0.1 steps; the processor converts it as 10^(dB/20), so
    // the 0 dB default is unity gain.
    layout.add (makeFloat ("synthVol", "Synth Volume", { -36.0f, 6.0f, 0.1f, 1.0f }, 0.0f, formatDecibels));
    layout.add (makeChoiceParameter ("tempoSource", "Tempo Source", tempoSourceNames, 0));
    // Internal tempo from 20 to 300 in 0.1 steps, defaulting to 120.
    layout.add (makeFloat ("internalTempo", "Internal Tempo", { 20.0f, 300.0f, 0.1f, 1.0f }, 120.0f, nullptr));

    return layout;
}
