#pragma once

#include "engine/StateText.h"

#include <juce_audio_processors/juce_audio_processors.h>

// State files: the plug-in state block in a file of its own, written and read by the standalone
// window's "Save current state..." and "Load a saved state...". Message thread.

// A state's text is at most stateTextBounds.maxBytes, and its block 9 bytes more.
inline constexpr juce::int64 maxStateFileBytes = (juce::int64) stateTextBounds.maxBytes + 9;

// Writes the processor's state through a temporary file beside the target; false, with the target
// as it was, when it could not be written in full.
bool writeStateFile (juce::AudioProcessor& processor, const juce::File& file);

// Hands the file's bytes to the processor, which ignores what is no state of its own. False, with
// nothing handed over, for anything but a regular file of 1 to maxStateFileBytes bytes (decided
// without waiting: a pipe or a device never blocks).
bool readStateFile (juce::AudioProcessor& processor, const juce::File& file);
