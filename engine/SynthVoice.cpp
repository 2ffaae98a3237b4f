/*
 * Holds each sound's envelope timings and the functions that reset, start and release one voice.
 * startVoice sets pitch, level and envelope shape from the sound's row, fills the pluck line or
 * picks a piano zone, then triggers both envelopes; releaseVoice picks the release time and sets
 * note to -1. The engine counts heldSamples while note is at least 0, which releaseVoice turns
 * into a longer release for growing sounds.
 */
#include "engine/SynthVoice.h"

#include "engine/VoiceOscillators.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// grows makes the release stretch with how long the note was held.
struct SoundSettings
{
    float attack, decay, sustain;
    juce::ADSR::Parameters mod;
    float release;
    bool grows;
};

const juce::ADSR::Parameters defaultMod { 0.002f, 0.5f, 0.25f, 1.0f };

const SoundSettings soundSettings[] = {
    { 0.012f, 0.25f, 0.8f, defaultMod, 0.9f, true }, // Warm Pad
    { 0.003f, 0.25f, 0.8f, defaultMod, 0.45f, true }, // Soft Saw
    { 0.006f, 0.25f, 0.8f, defaultMod, 0.65f, true }, // Pure Sine
    { 0.006f, 0.25f, 0.8f, defaultMod, 0.5f, true }, // Triangle
    { 0.001f, 0.1f, 1.0f, defaultMod, 0.18f, false }, // Piano
    { 0.002f, 1.2f, 0.35f, { 0.001f, 0.45f, 0.03f, 0.5f }, 0.35f, true }, // E-Piano
    { 0.004f, 0.05f, 1.0f, defaultMod, 0.09f, false }, // Organ
    { 0.28f, 0.25f, 0.8f, defaultMod, 0.8f, true }, // Strings
    { 0.001f, 0.1f, 1.0f, defaultMod, 0.25f, false }, // Pluck
    { 0.001f, 3.5f, 0.0f, { 0.001f, 0.9f, 0.0f, 0.6f }, 0.35f, false }, // Bells
};

// Ids outside the table play Warm Pad with a shorter growing release.
const SoundSettings unknownSoundSettings { 0.012f, 0.25f, 0.8f, defaultMod, 0.35f, true };

const SoundSettings& settingsFor (int sound)
{
    return juce::isPositiveAndBelow (sound, (int) std::size (soundSettings)) ? soundSettings[sound] : unknownSoundSettings;
}
} // namespace

void prepareVoice (SynthVoice& voice, double sampleRate)
{
    if (sampleRate > 0.0)
    {
        voice.ampEnvelope.setSampleRate (sampleRate);
        voice.modEnvelope.setSampleRate (sampleRate);
    }

    // startVoice keeps the envelope's release as it finds it, and releaseVoice sets one before
    // each note-off.
    voice.ampEnvelope.setParameters ({ 0.012f, 0.25f, 0.8f, 2.2f });
    voice.ampEnvelope.reset();
    voice.modEnvelope.setParameters (defaultMod);
    voice.modEnvelope.reset();
    voice.phase = voice.detunePhaseA = voice.detunePhaseB = voice.lfoPhase = 0.0;
    voice.note = -1;
    voice.sampleZone = nullptr;
    // At least 1024 samples, else an eighth of a second, 5512 at 44.1 kHz; this caps the longest
    // pluck period.
    voice.pluckBuffer.assign ((size_t) std::max (1024, (int) (std::max (sampleRate, 0.0) * 0.125)), 0.0f);
}

void startVoice (SynthVoice& voice, int note, float velocity, int sound, double sampleRate, const std::vector<SampleZone>* pianoBank)
{
    const auto& settings = settingsFor (sound);

    // Equal temperament with note 69 at 440 Hz: note 57 gives 220.
    voice.frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    voice.velocity = velocity;
    // Velocity 1 gives 1 in both curves; velocity 0 still gives 0.08 for Piano, 0.06 otherwise.
    voice.level = sound == 4 ? 0.92f * std::pow (velocity, 1.35f) + 0.08f
                             : 0.94f * std::pow (velocity, 1.7f) + 0.06f;
    voice.note = note;
    voice.heldSamples = 0;
    voice.sound = sound;
    voice.lfoPhase = voice.detunePhaseB = voice.detunePhaseA = voice.phase = 0.0;
    voice.sampleZone = nullptr;

    voice.ampEnvelope.setParameters ({ settings.attack, settings.decay, settings.sustain, voice.ampEnvelope.getParameters().release });
    voice.modEnvelope.setParameters (settings.mod);

    if (sound == 8)
    {
        const auto period = sampleRate / voice.frequency;
        const auto lineLimit = (int) voice.pluckBuffer.size() - 1;
        // At 44.1 kHz note 69 has a period of 100.2 samples, so 100; periods under 2 become 2,
        // longer ones stop at the buffer size less one.
        voice.pluckLength = period < 2.0 ? 2 : (int) std::min ((double) lineLimit, period);
        voice.pluckPos = 0;

        // The burst depends only on the note and velocity, so a note always starts the same way.
        juce::Random burst (note * 7919 + (int) (velocity * 127.0f));
        // A one-pole low-pass on the noise: velocity 1 gives 0.95, passing it nearly whole,
        // velocity 0 gives 0.2, a duller burst.
        const auto smoothing = 0.75f * velocity + 0.2f;
        auto s = 0.0f;

        for (int i = 0; i < voice.pluckLength; ++i)
        {
            const auto x = burst.nextFloat();
            s += (2.0f * x - 1.0f - s) * smoothing;
            voice.pluckBuffer[(size_t) i] = s;
        }

        const auto decaySeconds = juce::jlimit (0.8, 3.0, 750.0 / voice.frequency + 0.6);
        // The line loses this factor once per period, so after frequency times decaySeconds
        // periods it is down to 0.001: at 440 Hz decaySeconds is about 2.3 and the factor about
        // 0.9932.
        voice.pluckFeedback = (float) std::pow (0.001, 1.0 / (voice.frequency * decaySeconds));
    }

    if (sound == 4)
    {
        const auto hard = velocity >= 0.62992126f;
        const auto* zone = pianoBank != nullptr ? findNearestZone (*pianoBank, note, hard)
                                                : findNearestZone (note, hard);

        if (zone != nullptr)
        {
            voice.sampleZone = &zone->audio;
            voice.samplePos = 0.0;
            // Note 62 on a zone at 60 recorded at 44.1 kHz, played at 48 kHz, gives 2^(2/12) *
            // 44100 / 48000, about 1.031.
            voice.sampleStep = std::pow (2.0, (note - zone->note) / 12.0) * zone->sampleRate / sampleRate;
        }
    }

    voice.ampEnvelope.noteOn();
    voice.modEnvelope.noteOn();
}

void releaseVoice (SynthVoice& voice, double sampleRate)
{
    const auto& settings = settingsFor (voice.sound);
    auto release = settings.release;

    if (settings.grows)
    {
        // Warm Pad, 0.9 s release, held 2 s: held is 2.2, so the release becomes 2.2 s; held 4 s
        // gives 4.4, capped at 2.6 s. With a zero rate held is infinite or not a number, and the
        // negated test then takes 2.6 s.
        const auto held = (float) voice.heldSamples * 1.1f / (float) sampleRate;

        if (! (release > held))
            release = std::min (2.6f, held);
    }

    auto amp = voice.ampEnvelope.getParameters();
    amp.release = release;
    voice.ampEnvelope.setParameters (amp);
    voice.ampEnvelope.noteOff();
    voice.modEnvelope.noteOff();
    // The engine's note-off and releaseHeldVoices skip voices whose note is -1.
    voice.note = -1;
}

float renderVoiceSample (SynthVoice& voice, double sampleRate)
{
    float out = 0.0f;
    renderVoiceSamples (voice, &out, 1, sampleRate);
    return out;
}

float additiveSaw (double phase, int harmonics)
{
    auto sum = 0.0f;

    for (int k = 1; k <= harmonics; ++k)
        sum += (float) std::sin (k * phase) / (float) k;

    return 0.62f * sum;
}

const SampleZone* findNearestZone (const std::vector<SampleZone>& bank, int note, bool hard)
{
    // Strict less-than keeps the first zone in bank order on a tie.
    auto nearestIn = [&] (bool layer) -> const SampleZone*
    {
        const SampleZone* best = nullptr;
        auto bestDistance = INT_MAX;

        for (const auto& zone : bank)
        {
            if (zone.hard != layer)
                continue;

            const auto distance = std::abs (zone.note - note);

            if (distance < bestDistance)
            {
                best = &zone;
                bestDistance = distance;
            }
        }

        return best;
    };

    if (const auto* zone = nearestIn (hard))
        return zone;

    // The other layer serves only when the requested one has no zone; an empty bank gives null.
    return nearestIn (! hard);
}

const SampleZone* findNearestZone (int note, bool hard)
{
    const auto* bank = getPianoZonesIfLoaded();
    return bank != nullptr ? findNearestZone (*bank, note, hard) : nullptr;
}
