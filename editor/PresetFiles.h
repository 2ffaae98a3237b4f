#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Preset files (".orvo"): the whole parameter tree as XML text, UTF-8 without a byte-order mark,
// CR LF line ends, the XML declaration and an empty line first, "stateVersion" 2 on the root.
// Message thread.

inline constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

// The file's text for the tree as it stands.
juce::String createPresetText (juce::AudioProcessorValueTreeState& parameters);

// Writes the file through a hidden temporary file beside it, which then replaces it; false, with
// the file as it was, when the text could not be written in full.
bool writePresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file);

// As writePresetFile, and on failure a warning box naming the file.
void savePresetOrWarn (juce::AudioProcessorValueTreeState& parameters, const juce::File& file);

// Loads a preset file into the tree, read like a plug-in state (valid UTF-8 only; a NaN value
// gives the default, a value beyond float's range the end of the parameter's range). A root tag
// differing from the tree's type in letter case only still loads. False, with nothing changed,
// for a missing file, a file over maxPresetFileBytes, text that is not XML, or another root tag.
// Only parameters change: no learned controller, output, transport or preset index.
bool readPresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file);
