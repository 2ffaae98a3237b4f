#pragma once

#include "engine/MorphSweep.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

class OrvoAudioProcessor;
struct ScaleParameters;

// One scale's parameters as read once per block.
struct ScaleSnapshot
{
    std::array<int, 12> notes {}; // enabled pitch classes, ascending; first noteCount valid
    int noteCount = 0;
    std::array<int, 6> rests {}; // enabled rest slots, ascending; first restCount valid
    int restCount = 0;
    int octMin = 0, octMax = 0; // octMax >= octMin
    int velMin = 1, velMax = 127; // 1 <= velMin <= velMax
    int root = 0;
};

// Note-history entries as the output panel unpacks them.
constexpr int packNoteEntry (int note, int scale, int velocity) noexcept { return note + 256 * scale + 1024 * velocity; }
constexpr int packRestEntry (int slot, int scale) noexcept { return slot + 256 * scale + 512; }

// The note generator: turns transport, tempo, the two scales and the morph into note-on and
// note-off events at their sample offsets. Owned by the processor; every member is touched by the
// audio thread only (prepare runs on it too). Times are in beats (quarter notes).
class NoteGenerator
{
public:
    explicit NoteGenerator (OrvoAudioProcessor& owner);

    // Forgets the held note and the clock history; the forgotten note's note-off goes out at
    // sample 0 of the next block, so a re-prepared plug-in leaves no note hanging downstream.
    void prepare() noexcept;

    // Runs one block: clears the audio, reads incoming controllers and drops the incoming MIDI,
    // and writes this block's generated events into midi.
    void generateNotes (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    double nextIntervalBeats (double bpm);
    double noteLengthBeats (double bpm);
    int beatToSampleOffset (double beat) const noexcept;
    void snapshotScale (const ScaleParameters& params, ScaleSnapshot& out) const noexcept;
    void flushNotes (juce::MidiBuffer& midi);

    // Ends every note the generator started, as the first block of a stopped transport does; the
    // next running block starts the schedule afresh.
    void stop (juce::MidiBuffer& midi);

    //==============================================================================
    double nextStepBeat = 0.0; // beat of the next step (a note or rest decision)
    double noteOffBeat = 0.0; // beat at which the held note ends
    int heldNote = -1; // note-on sent, no note-off yet; -1 = none
    int heldChannel = 1; // MIDI channel of heldNote
    double internalBeat = 0.0; // internal clock: end of the last block on that clock
    double restEndBeat = 0.0; // beat at which the current rest ends
    double lastBlockEndBeat = -1.0; // end of the previous running block
    bool wasRunning = false; // the previous block ran
    bool usingInternalClock = false; // the previous block used the internal clock
    bool freezeEngaged = false; // from the first frozen running block to the first unfrozen one
    double lastBpm = -1.0; // tempo of the previous running block
    int forgottenNote = -1; // held note forgotten by prepare, still owed its note-off
    int forgottenChannel = 1;

    MorphSweep sweep; // sweepStartBeat, wasSweeping, morphAt, sweepDurationBeats

private:
    void handleIncomingControllers (const juce::MidiBuffer& midi);
    double placeBlock (juce::MidiBuffer& midi, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, bool internal, double blockLength);
    void followTempo (double bpm);
    void runStep (juce::MidiBuffer& midi, double bpm);
    bool applyFreeze (juce::MidiBuffer& midi);
    void endForgottenNote (juce::MidiBuffer& midi);
    void addNoteOff (juce::MidiBuffer& midi, int sampleOffset);
    void addNoteOn (juce::MidiBuffer& midi, int note, int velocity, int sampleOffset);
    void addHistoryEntry (int entry) noexcept;
    double timingBeats (int mode, int syncIndex, float freeSeconds, double bpm) const noexcept;
    // Draws one of the Random mode's divisions and publishes its index for the window.
    double randomDivisionBeats (std::atomic<int>& publishedIndex);

    OrvoAudioProcessor& processor;
    juce::RangedAudioParameter* morphPosParameter = nullptr;

    // The block being generated.
    double blockStart = 0.0;
    double beatsPerSample = 0.0;
    int blockSamples = 0;
    ScaleSnapshot snapshotA, snapshotB;
};
