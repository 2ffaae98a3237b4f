#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class OrvoAudioProcessor;

// Position 0..1 of the curve ("morphCurve" index) at phase x in 0..1.
double applyMorphCurve (double x, int curve) noexcept;

// The phase 0..1 at which the curve reaches y (clamped to 0..1).
double invertMorphCurve (double y, int curve) noexcept;

// The morph amount, manual or swept, and the automatic sweep's edges, seek and resynchronisation.
// Audio thread only; it reaches the processor's raw values, shared fields and "morphPos".
class MorphSweep
{
public:
    explicit MorphSweep (OrvoAudioProcessor& owner);

    // Sweep duration in beats: bars in Sync mode, seconds at this tempo in Free mode.
    double sweepDurationBeats (double bpm) const noexcept;

    // Morph amount 0..1 at a beat: "morphPos" / 100, or the swept value while "autoSweep" is on.
    double morphAt (double beat, double bpm) const noexcept;

    // Consumes a resynchronisation request (every block, running or not).
    void handleResyncRequest() noexcept;

    // The edges of "autoSweep" while the transport is stopped.
    void applyStoppedRules() noexcept;

    // Every schedule reset starts the sweep again from phase 0.
    void restartAt (double blockStart) noexcept { sweepStartBeat = blockStart; }

    // A Free sweep keeps its elapsed share of the duration when the tempo changes by ratio.
    void rescaleForTempo (double blockStart, double ratio) noexcept;

    // The edges of "autoSweep" and the seek request in a running block.
    void applyRunningEdges (double blockStart, double bpm) noexcept;

    double sweepStartBeat = 0.0; // beat of phase 0
    bool wasSweeping = false; // "autoSweep" was on in the previous block

private:
    // "morphPos" takes the last displayed position when the sweep is switched off.
    void writeBack() noexcept;
    double phaseStartFor (double position, double blockStart, double duration) const noexcept;

    OrvoAudioProcessor& processor;
    juce::RangedAudioParameter* morphPosParameter = nullptr;
};
