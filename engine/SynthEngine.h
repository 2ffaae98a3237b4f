#pragma once

#include "engine/SynthVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// The internal instrument: 32 voices into a mono dry bus and a send bus, two feedback delays (left
// 0.32 s, right 0.48 s) on the send bus, a reverb and a tanh soft clip. Everything here belongs to
// the audio thread (prepare runs from prepareToPlay); the processor publishes `peak` for the meter.
class SynthEngine
{
public:
    SynthEngine();

    // Silences every voice and clears and sizes the delays, buses and reverb. Allocates.
    void prepare (double newSampleRate);

    // Plays the events of midi and adds the instrument's output to channels 0 and 1 of buffer.
    // Renders nothing (and keeps `peak`) without a positive sample rate, samples or channels, or
    // before the first prepare.
    void renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int soundId, float gain);

    // Renders every active voice from position to upTo - 1 into the buses; position becomes upTo.
    void renderVoices (int& position, int upTo, float gain);

    // Note-off for every voice that is still held; releasing voices are left alone.
    void releaseHeldVoices();

    static float sendLevelForSound (int sound);

    static constexpr int numVoices = 32;
    static constexpr int preparedBusSize = 8192;

    std::array<SynthVoice, numVoices> voices;
    int nextVoiceToSteal = 0;
    double sampleRate = 44100.0;
    std::vector<float> delayLineL, delayLineR;
    int delayPosL = 0, delayPosR = 0;
    std::vector<float> dryBus, sendBus;
    juce::Reverb reverb;
    float peak = 0.0f;

    // Where Piano notes find their zones; null plays the process-wide bank once decoded. Tests
    // point it at a small bank of their own.
    const std::vector<SampleZone>* pianoBank = nullptr;

private:
    SynthVoice& voiceForNewNote();
    void mixStereo (float* left, float* right, int numSamples);
    void mixMono (float* out, int numSamples);

    JUCE_DECLARE_NON_COPYABLE (SynthEngine)
};
