#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bitset>
#include <cstdint>

// What the plug-in passed on while bypassed and the receiver still holds: keys, the sustain,
// sostenuto and soft pedals, and a moved pitch bend, each on its channel. Once the plug-in stops
// passing MIDI on, their releases would never arrive, so it ends them itself. Fixed storage; the
// audio thread alone uses it.
class PassedThroughMidi
{
public:
    PassedThroughMidi() noexcept { bend.fill (centredBend); }

    // Notes what the events passed on leave open or close.
    void follow (const juce::MidiBuffer& passed) noexcept;

    // Adds at sample 0 a note-off for every key still down, a release for every pedal still down
    // and a centred bend where the bend was moved, each on its own channel, and forgets them.
    void endOpen (juce::MidiBuffer& midi);

    // Room that endOpen may take in a MIDI buffer when everything is open.
    static constexpr size_t maxEndBytes = 16 * (128 + 3 + 1) * 16;

private:
    static constexpr int centredBend = 8192;

    std::array<std::bitset<128>, 16> keysDown {};
    std::array<std::uint8_t, 16> pedalsDown {}; // one bit per pedal, in the order of pedalControllers
    std::array<int, 16> bend {};
};
