#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The ten choice lists: built during static initialisation, read-only afterwards, read from any
// thread without locking.
extern const juce::StringArray noteNames;
extern const juce::StringArray restLengthNames;
extern const juce::StringArray syncDivisionNames;
extern const juce::StringArray randomDivisionNames;
extern const juce::StringArray timingModeNames;
extern const juce::StringArray durationModeNames;
extern const juce::StringArray sweepBarNames;
extern const juce::StringArray morphModeNames;
extern const juce::StringArray morphCurveNames;
extern const juce::StringArray tempoSourceNames;

// Value-to-text functions of the float and int parameters; the maximum length is ignored.
juce::String formatSeconds (float seconds, int maximumLength = 0);
juce::String formatDuration (float seconds, int maximumLength = 0);
juce::String formatSemitones (int semitones, int maximumLength = 0);
juce::String formatDecibels (float decibels, int maximumLength = 0);

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::String& identifier,
                                                                 const juce::String& displayName,
                                                                 const juce::StringArray& choices,
                                                                 int defaultIndex);

void addScaleParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         char letter,
                         const juce::String& prefix,
                         const std::array<bool, 12>& noteDefaults,
                         int defaultRest);

// The 64 host-visible parameters in host order: scale A, scale B, then the 18 globals.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
