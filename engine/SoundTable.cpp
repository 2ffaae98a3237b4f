/*
 * Holds the internal instrument's sound table and looks rows up by key or by id, each lookup a
 * linear scan over all ten rows.
 */
#include "engine/SoundTable.h"

#include <cstring>
#include <iterator>

const SoundInfo soundTable[10] = {
    { 0, 0, "synth", "Warm Pad" },
    { 1, 0, "synth:saw", "Soft Saw" },
    { 2, 0, "synth:sine", "Pure Sine" },
    { 3, 0, "synth:triangle", "Triangle" },
    { 4, 1, "piano", "Piano" },
    { 5, 1, "synth:epiano", "E-Piano" },
    { 6, 1, "synth:organ", "Organ" },
    { 7, 1, "synth:strings", "Strings" },
    { 8, 1, "synth:pluck", "Pluck" },
    { 9, 1, "synth:bells", "Bells" },
};

int findSoundByKey (const juce::String& key)
{
    // Byte comparison: "Synth" is not a sound key but may be a device identifier.
    const auto* utf8 = key.toRawUTF8();

    for (const auto& sound : soundTable)
        if (std::strcmp (sound.key, utf8) == 0)
            return sound.id;

    return -1;
}

juce::String soundKeyForId (int id)
{
    // Any id outside 0 to 9, negative ones included, falls through to row 0's key.
    for (const auto& sound : soundTable)
        if (sound.id == id)
            return sound.key;

    return "synth";
}

const char* soundCategoryLabel (int category)
{
    return category == 1 ? "INSTRUMENT" : "SYNTH";
}

const SoundInfo* getSoundTable()
{
    // The returned pointer is row 0; callers step through the ten rows from it.
    return std::begin (soundTable);
}
