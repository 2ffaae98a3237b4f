#pragma once

#include "engine/PianoSampleBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// One voice of the internal instrument. A plain record owned by SynthEngine and touched only by
// the audio thread (and by prepareToPlay on that same thread).
struct SynthVoice
{
    juce::ADSR ampEnvelope; // the voice is active while this is not idle
    juce::ADSR modEnvelope; // timbre, read by Warm Pad, E-Piano and Bells
    double phase = 0.0; // radians
    double detunePhaseA = 0.0; // upper detuned layer
    double detunePhaseB = 0.0; // lower detuned layer
    double frequency = 440.0;
    double lfoPhase = 0.0; // E-Piano tremolo, Organ vibrato
    float level = 0.0f; // gain from the velocity curve
    float velocity = 0.0f; // 0..1
    int note = -1; // -1 when free or released
    int heldSamples = 0;
    int sound = 0;
    std::vector<float> pluckBuffer;
    int pluckLength = 0;
    int pluckPos = 0;
    float pluckFeedback = 0.0f;
    const juce::AudioBuffer<float>* sampleZone = nullptr; // Piano only
    double samplePos = 0.0;
    double sampleStep = 1.0;

    // Per-sample rotations of the note's oscillators, kept for the frequency and sample rate they
    // were computed for; the block renderer fills them when either changes.
    double rotationFrequency = 0.0;
    double rotationSampleRate = 0.0;
    std::array<double, 10> rotationCos {}, rotationSin {};
};

// Silences the voice and sizes its pluck line for a sample rate. Allocates: call from preparation only.
void prepareVoice (SynthVoice& voice, double sampleRate);

// Note-on. velocity is the MIDI velocity / 127. A Piano note picks its zone from pianoBank, or from
// the process-wide bank when that is null; a note before that bank is decoded stays silent.
void startVoice (SynthVoice& voice, int note, float velocity, int sound, double sampleRate, const std::vector<SampleZone>* pianoBank = nullptr);

// Note-off: the release grows with the held time for the sounds that ask for it.
void releaseVoice (SynthVoice& voice, double sampleRate);

// The voice's next oscillator sample (before envelope and gain), advancing its state; see
// renderVoiceSamples.
float renderVoiceSample (SynthVoice& voice, double sampleRate);

// 0.62 times the sum of sin (k phase) / k for k = 1..harmonics, summed in single precision.
float additiveSaw (double phase, int harmonics);

// The zone of the bank nearest to the note within the layer (the lower one on a tie), else the
// nearest of the other layer; null for an empty bank.
const SampleZone* findNearestZone (const std::vector<SampleZone>& bank, int note, bool hard);
// In the process-wide bank; null while it is not decoded. Never waits.
const SampleZone* findNearestZone (int note, bool hard);
