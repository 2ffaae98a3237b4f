#include "engine/PianoSampleBank.h"

// Placeholder until the recordings are embedded: no resources, an empty bank.
const void* findEmbeddedResource (const char*, int& size)
{
    size = 0;
    return nullptr;
}

const std::vector<SampleZone>& getPianoZones()
{
    static const std::vector<SampleZone> zones;
    return zones;
}
