#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// One decoded piano recording. Copied into the bank once and never changed afterwards.
struct SampleZone
{
    int note = 60;
    bool hard = true;
    double sampleRate = 48000.0;
    juce::AudioBuffer<float> audio;
};

// The bytes and size of an embedded sample resource; null with size 0 for a null, empty or
// unknown name.
const void* findEmbeddedResource (const char* name, int& size);

// The process-wide bank, sorted by note. The first call decodes every sample (other callers wait
// for it); later calls return at once. Read-only afterwards, from any thread.
const std::vector<SampleZone>& getPianoZones();
