#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// One sound of the internal instrument. Constant data, read from any thread.
struct SoundInfo
{
    int32_t id;
    int32_t category; // 0 = "SYNTH", 1 = "INSTRUMENT"
    const char* key;
    const char* label;
};

// The ten sounds in menu order; the row index equals the id.
extern const SoundInfo soundTable[10];

// The sound played from the piano sample bank.
constexpr int pianoSoundId = 4;

// Id of the row whose key equals the string byte for byte, or -1.
int findSoundByKey (const juce::String& key);

// Key of the row with that id, or "synth" for an unknown id.
juce::String soundKeyForId (int id);

const char* soundCategoryLabel (int category);

// The first row; the rows run to the end of soundTable.
const SoundInfo* getSoundTable();
