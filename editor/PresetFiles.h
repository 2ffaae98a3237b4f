#pragma once

#include "engine/SavedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Preset files (".orvo"): the whole parameter tree as XML text, UTF-8 without a byte-order mark,
// CR LF line ends, the XML declaration and an empty line first, "stateVersion" 2 on the root.
// Message thread.

inline constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

// The bounds of a plug-in state, on the text as decoded: a file in UTF-16 may grow by half.
inline constexpr StateTextBounds presetTextBounds { (size_t) maxPresetFileBytes * 3 / 2, stateTextBounds.maxDepth, stateTextBounds.maxElements, stateTextBounds.maxAttributes, stateTextBounds.maxValueBytes };

// The file's text for the tree as it stands.
juce::String createPresetText (juce::AudioProcessorValueTreeState& parameters);

// Writes the file through a hidden temporary file beside it, which then replaces it; false, with
// the file as it was, when the text could not be written in full.
bool writePresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file);

// As writePresetFile, and on failure a warning box naming the file.
void savePresetOrWarn (juce::AudioProcessorValueTreeState& parameters, const juce::File& file);

// Loads a preset file into the tree, read like a plug-in state (a NaN value gives the default, a
// value beyond float's range the end of the parameter's range). The text is UTF-8, with or without
// a byte-order mark, or UTF-16 with one. A root tag differing from the tree's type in letter case
// only still loads. False, with nothing changed, for anything but a regular file (decided on the
// file as opened without waiting, so that a pipe or a device never blocks), a file over
// maxPresetFileBytes, UTF-16 of an odd number of bytes, or text that readStateText refuses.
// Only parameters change: no learned controller, output, transport or preset index.
bool readPresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file);

// The same for the bytes of a file already read.
bool loadPresetBytes (juce::AudioProcessorValueTreeState& parameters, const juce::MemoryBlock& bytes);
