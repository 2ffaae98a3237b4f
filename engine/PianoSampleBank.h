#pragma once

#include <PianoSampleList.h> // generated from resources/piano-samples.txt
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

// One decoded piano recording. Copied into the bank once and never changed afterwards.
struct SampleZone
{
    int note = 60;
    bool hard = true;
    double sampleRate = 48000.0;
    juce::AudioBuffer<float> audio;
};

// The embedded sample names ("p021_hard_ogg" ... "p108_soft_ogg"), as resources/piano-samples.txt
// lists them: ascending note order, "_hard" before "_soft" for one note.
#define ORVO_PIANO_SAMPLE_NAME(name) #name,
inline constexpr const char* pianoSampleNames[] = { ORVO_PIANO_SAMPLES (ORVO_PIANO_SAMPLE_NAME) };
#undef ORVO_PIANO_SAMPLE_NAME

// The bytes and size of an embedded sample resource; null with size 0 for a null, empty or
// unknown name. Matches by the name's hash only.
const void* findEmbeddedResource (const char* name, int& size);

// Decodes every embedded sample into a new bank, sorted by note; a sample that is missing or does
// not decode is left out. Uses several threads. When stop turns true, the decoding ends after the
// samples in hand and the bank is incomplete.
std::vector<SampleZone> decodePianoSamples (const std::atomic<bool>* stop = nullptr);

// Fills the process-wide bank. Only through getPianoZones.
void loadPianoSamples();

// The process-wide bank, sorted by note. The first call decodes every sample (other callers, on
// any thread, wait for it; a call that ended in an exception leaves the next call to decode
// again); later calls return at once. Read-only afterwards, from any thread, until process exit.
const std::vector<SampleZone>& getPianoZones();

// True once the process-wide bank is decoded, so that getPianoZones returns at once.
bool isPianoBankLoaded();

// Starts decoding the process-wide bank on a thread of its own unless it is decoded or being
// decoded, and returns at once. A decoding still running when the program or the plug-in module
// ends is stopped after the samples in hand and leaves the bank undecoded. Any thread but audio.
void requestPianoZones();

// The process-wide bank once it is decoded, else null. Never waits or allocates: the audio thread's
// way to the bank.
const std::vector<SampleZone>* getPianoZonesIfLoaded() noexcept;
