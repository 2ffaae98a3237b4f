#pragma once

#include <juce_core/juce_core.h>

// Files that a user names or keeps (preset files, state files, the standalone program's settings).
// Any thread; nothing here waits for another process.

// The bytes of a regular file of 1 to maxBytes bytes. False for anything else, decided on the file
// as opened without waiting, so that a pipe or a device never blocks and a path swapped meanwhile
// is judged by what was opened.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

// Writes the bytes to a hidden temporary file beside the target, which then replaces it; false,
// with the target as it was, when they could not be written in full.
bool replaceFileWithBytes (const juce::File& target, const void* data, size_t size);
