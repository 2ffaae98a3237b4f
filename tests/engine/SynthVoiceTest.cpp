/*
 * Checks the voice engine's pitch, level, sample-zone choice, release and pluck setup. It also
 * compares the block renderer renderVoiceSamples against referenceSample, which restates every
 * sound's formula one sample at a time. referenceSample reads and advances the same SynthVoice
 * fields the renderer does: phases, LFO phase, sample position, pluck loop and envelopes. So a
 * copy of a started voice can be stepped beside the original, and their outputs compared sample by
 * sample. Tests set a voice up with preparedVoice and then startVoice, and call releaseVoice
 * before measuring a release.
 */
#include "engine/SynthVoice.h"
#include "engine/VoiceOscillators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The oscillator formulas evaluated term by term, one sin per partial, on phases that are never
// reduced, as the fast path must match.
float referenceSample (SynthVoice& v, double sr)
{
    const auto x = v.phase;
    const auto vel = (double) v.velocity;
    const auto inc = twoPi * v.frequency / sr;
    // The partial count keeps the highest partial under 0.35 of the sample rate, limited to 3..9.
    // For example, 440 Hz at 48 kHz gives 16800 / 440 = 38, which is held to 9, while 8 kHz gives
    // 2, which is raised to 3.
    const auto n = juce::jlimit (3, 9, (int) (sr * 0.35 / std::max (v.frequency, 20.0)));
    auto mainInc = inc;
    double out = 0.0;

    // Sound 0 and any id above 9 fall to the default branch.
    switch (v.sound)
    {
        case 1:
            out = 0.75 * (double) additiveSaw (x, n);
            break;
        case 2:
            out = 0.9 * std::sin (x);
            break;
        case 3:
            // Odd partials with alternating signs and 1/k² weights; the fifth and seventh are
            // added only when n allows them.
            out = std::sin (x) - std::sin (3 * x) / 9;
            if (n >= 5)
                out += std::sin (5 * x) / 25;
            if (n >= 7)
                out -= std::sin (7 * x) / 49;
            out *= 0.85;
            break;
        case 4:
        {
            const auto* zone = v.sampleZone;

            // The guard stops two samples short of the end, since the interpolation reads d[i +
            // 1]. A 64-sample zone at step 1 therefore yields positions 0..61, which is 62
            // samples. Resetting the envelope is what frees the voice.
            if (zone == nullptr || v.samplePos >= zone->getNumSamples() - 2)
            {
                v.ampEnvelope.reset();
                return 0.0f;
            }

            const auto* d = zone->getReadPointer (0);
            const auto i = (int) v.samplePos;
            // Linear interpolation: at samplePos 2.25 the result is d[2] + (d[3] − d[2]) × 0.25.
            const auto s = (double) d[i] + (double) (d[i + 1] - d[i]) * (v.samplePos - i);
            v.samplePos += v.sampleStep;
            out = 1.35 * s;
            break;
        }
        case 5:
        {
            const auto m = (double) v.modEnvelope.getNextSample();
            out = (0.12 * std::sin (2 * x) + 0.8 * std::sin (x) + m * (0.55 * vel * vel + 0.15) * std::sin (3.58 * x))
                  * (1 + 0.12 * std::sin (v.lfoPhase));
            // Only sounds 5 and 6 advance the LFO phase, at 4.6 and 6 cycles per second, and it is
            // never reduced.
            v.lfoPhase += twoPi * 4.6 / sr;
            break;
        }
        case 6:
            out = 0.55 * (0.3 * std::sin (0.5 * x) + 0.55 * std::sin (x) + 0.28 * std::sin (2 * x) + 0.18 * std::sin (3 * x) + 0.14 * std::sin (4 * x));
            // Only the main phase step wobbles, by ±0.35 %; the detune phases still advance from
            // the plain inc.
            mainInc = inc * (1 + 0.0035 * std::sin (v.lfoPhase));
            v.lfoPhase += twoPi * 6 / sr;
            break;
        case 7:
            out = 0.42 * ((double) additiveSaw (v.detunePhaseA, n) + (double) additiveSaw (x, n) + (double) additiveSaw (v.detunePhaseB, n));
            break;
        case 8:
        {
            const auto length = std::max (1, v.pluckLength);
            const auto current = v.pluckBuffer[(size_t) v.pluckPos];
            const auto next = (v.pluckPos + 1) % length;
            // releaseVoice sets note to −1, so a released string's loop gain drops by the 0.9985
            // factor and it dies faster.
            const auto g = v.note < 0 ? v.pluckFeedback * 0.9985f : v.pluckFeedback;
            // Each cell becomes the mean of itself and its neighbour, scaled by the gain, while
            // its old value is output. So the loop loses level and high frequencies on every pass.
            v.pluckBuffer[(size_t) v.pluckPos] = (current + v.pluckBuffer[(size_t) next]) * 0.5f * g;
            v.pluckPos = next;
            out = 0.95 * (double) current;
            break;
        }
        case 9:
        {
            const auto m = (double) v.modEnvelope.getNextSample();
            out = 0.8 * (m * (0.24 * std::sin (5.43 * x) + 0.5 * std::sin (2.74 * x)) + std::sin (x) + 0.1 * m * m * std::sin (8.9 * x));
            break;
        }
        default:
        {
            const auto m = (double) v.modEnvelope.getNextSample();
            out = (0.44 * (std::sin (v.detunePhaseA) + std::sin (x)) + 0.16 * std::sin (v.detunePhaseB) + 0.28 * std::sin (0.5 * x)
                   + (0.14 * vel * m + 0.22) * std::sin (2 * x) + 0.08 * std::sin (3 * x))
                  / 1.55;
            break;
        }
    }

    // All three phases advance on every sample produced, whichever sound is playing, so the
    // renderer must advance them too for the phase checks at the end of the fast-path test to
    // hold.
    v.phase += mainInc;
    v.detunePhaseA += inc * 1.0055;
    v.detunePhaseB += inc * 0.9965;
    // No wrapping here: the renderer's wraps must not be heard.
    return (float) out;
}

// Builds a mono zone of length samples holding a half-amplitude sine that moves 0.05 radians per
// sample.
SampleZone makeZone (int note, bool hard, int length = 64, double rate = 44100.0)
{
    SampleZone zone;
    zone.note = note;
    zone.hard = hard;
    zone.sampleRate = rate;
    zone.audio.setSize (1, length);

    for (int i = 0; i < length; ++i)
        zone.audio.setSample (0, i, (float) std::sin (i * 0.05) * 0.5f);

    return zone;
}

SynthVoice preparedVoice (double sr)
{
    SynthVoice voice;
    prepareVoice (voice, sr);
    return voice;
}
} // namespace

TEST (SynthVoice, PitchAndVelocityCurve)
{
    struct Case
    {
        int note, midiVelocity, sound;
        double frequency;
        float level;
    };

    // Velocity 127 gives level 1. Lower velocities follow a power curve over a floor: exponent 1.7
    // over 0.06 for sound 0, and 1.35 over 0.08 for sound 4, so velocity 1 leaves sound 4 near
    // 0.08. Note 60 is 440 × 2^(−9/12) ≈ 261.6256 Hz.
    const Case cases[] = {
        { 69, 127, 0, 440.0, 1.0f },
        { 60, 127, 2, 261.6256, 1.0f },
        { 60, 64, 0, 261.6256, 0.94f * std::pow (64.0f / 127.0f, 1.7f) + 0.06f },
        { 60, 64, 4, 261.6256, 0.92f * std::pow (64.0f / 127.0f, 1.35f) + 0.08f },
        { 60, 1, 4, 261.6256, 0.08f + 0.92f * std::pow (1.0f / 127.0f, 1.35f) },
    };
    const std::vector<SampleZone> emptyBank;

    for (const auto& c : cases)
    {
        auto voice = preparedVoice (48000.0);
        startVoice (voice, c.note, (float) c.midiVelocity / 127.0f, c.sound, 48000.0, &emptyBank);
        EXPECT_NEAR (voice.frequency, c.frequency, 1.0e-4) << c.note;
        EXPECT_NEAR (voice.level, c.level, 1.0e-6) << c.note << " " << c.sound;
        EXPECT_EQ (voice.note, c.note);
        EXPECT_TRUE (voice.ampEnvelope.isActive());
    }
}

TEST (SynthVoice, AdditiveSawSumsItsPartials)
{
    const auto quarter = twoPi / 4;
    // At a quarter turn, sin x is 1, sin 2x is 0 and sin 3x is −1. So 1/k-weighted partials scaled
    // by 0.62 give 0.62 for one partial and 0.62 × (1 − 1/3) for three; at phase 0 every partial
    // is 0.
    EXPECT_NEAR (additiveSaw (quarter, 1), 0.62f, 1.0e-6f);
    EXPECT_NEAR (additiveSaw (quarter, 3), 0.62f * (1.0f - 1.0f / 3.0f), 1.0e-6f);
    EXPECT_NEAR (additiveSaw (0.0, 9), 0.0f, 1.0e-6f);
}

TEST (SynthVoice, NearestZoneWithinLayerThenOtherLayer)
{
    // Hard zones sit at 23, 27 and 35, soft zones at 24, 27 and 30. The soft-only bank leaves the
    // hard layer empty, so the search must cross layers.
    const std::vector<SampleZone> bank { makeZone (23, true), makeZone (24, false), makeZone (27, true), makeZone (27, false), makeZone (30, false), makeZone (35, true) };
    const std::vector<SampleZone> softOnly { makeZone (40, false), makeZone (50, false) };

    struct Case
    {
        const std::vector<SampleZone>* bank;
        int note;
        bool hard;
        int expectedNote;
        bool expectedHard;
    };

    const Case cases[] = {
        { &bank, 25, true, 23, true }, // tie between 23 and 27: the lower wins
        { &bank, 31, true, 27, true }, // 27 and 35 both 4 away
        { &bank, 26, false, 27, false },
        { &bank, 25, false, 24, false },
        { &bank, 90, false, 30, false },
        { &bank, 0, true, 23, true },
        { &softOnly, 45, true, 40, false }, // empty layer: nearest of the other, lower on a tie
        { &softOnly, 46, true, 50, false },
    };

    for (const auto& c : cases)
    {
        const auto* zone = findNearestZone (*c.bank, c.note, c.hard);
        ASSERT_NE (zone, nullptr) << c.note;
        EXPECT_EQ (zone->note, c.expectedNote) << c.note;
        EXPECT_EQ (zone->hard, c.expectedHard) << c.note;
    }

    EXPECT_EQ (findNearestZone (std::vector<SampleZone> {}, 60, true), nullptr);
}

TEST (SynthVoice, PianoVelocityEightyAsksForTheHardLayer)
{
    const std::vector<SampleZone> bank { makeZone (57, false, 64, 48000.0), makeZone (59, true, 64, 44100.0) };

    struct Case
    {
        int midiVelocity;
        const SampleZone* expected;
    };

    // Velocity 80 of 127 is the lowest that picks the hard layer. Each layer holds one zone, so
    // the layer alone decides the zone.
    for (const auto& c : { Case { 80, &bank[1] }, Case { 127, &bank[1] }, Case { 79, &bank[0] }, Case { 1, &bank[0] } })
    {
        auto voice = preparedVoice (48000.0);
        startVoice (voice, 58, (float) c.midiVelocity / 127.0f, 4, 48000.0, &bank);
        EXPECT_EQ (voice.sampleZone, &c.expected->audio) << c.midiVelocity;
        // The step is the pitch ratio times the rate ratio. For note 58, the hard zone at 59
        // recorded at 44.1 kHz gives 2^(−1/12) × 44100 / 48000 ≈ 0.867, and the soft zone at 57 at
        // 48 kHz gives 2^(1/12) ≈ 1.059.
        EXPECT_NEAR (voice.sampleStep, std::pow (2.0, (58 - c.expected->note) / 12.0) * c.expected->sampleRate / 48000.0, 1.0e-12);
    }
}

TEST (SynthVoice, PianoSampleEndsTheVoice)
{
    // An empty bank: one silent sample, and the voice is free.
    const std::vector<SampleZone> emptyBank;
    auto voice = preparedVoice (44100.0);
    startVoice (voice, 60, 1.0f, 4, 44100.0, &emptyBank);
    EXPECT_EQ (voice.sampleZone, nullptr);
    EXPECT_EQ (renderVoiceSample (voice, 44100.0), 0.0f);
    EXPECT_FALSE (voice.ampEnvelope.isActive());

    // A 64-sample recording at its own pitch plays 62 samples once, then frees the voice.
    const std::vector<SampleZone> bank { makeZone (60, true, 64, 44100.0) };
    startVoice (voice, 60, 1.0f, 4, 44100.0, &bank);
    // The buffer is prefilled with 1.0, so the zeros expected from sample 62 on show that silence
    // is written after the voice ends.
    std::vector<float> out (100, 1.0f);
    renderVoiceSamples (voice, out.data(), (int) out.size(), 44100.0);

    for (int i = 0; i < 62; ++i)
        EXPECT_NEAR (out[(size_t) i], 1.35f * bank[0].audio.getSample (0, i), 1.0e-6f) << i;

    for (int i = 62; i < 100; ++i)
        EXPECT_EQ (out[(size_t) i], 0.0f) << i;

    EXPECT_FALSE (voice.ampEnvelope.isActive());
}

TEST (SynthVoice, ReleaseGrowsWithTheHeldTime)
{
    constexpr double sr = 48000.0;

    struct Case
    {
        int sound;
        double heldSeconds, releaseSeconds;
    };

    // Sound 0's release lengthens with held time, from 0.9 s after 0.1 s held to 2.6 s after 5 s
    // held. Sounds 6, 8 and 9 keep a fixed release.
    const Case cases[] = {
        { 0, 0.1, 0.9 },
        { 0, 2.0, 2.2 },
        { 0, 5.0, 2.6 },
        { 6, 0.1, 0.09 },
        { 6, 2.0, 0.09 },
        { 6, 5.0, 0.09 },
        { 5, 1.0, 1.1 },
        { 8, 5.0, 0.25 },
        { 9, 2.0, 0.35 }, // Bells ring on their long decay only until this release ends them
        { 42, 0.1, 0.35 }, // unknown ids: Warm Pad with a growing 0.35 s release
    };

    for (const auto& c : cases)
    {
        auto voice = preparedVoice (sr);
        startVoice (voice, 60, 1.0f, c.sound, sr);
        const auto held = (int) (c.heldSeconds * sr);

        for (int i = 0; i < held; ++i)
            voice.ampEnvelope.getNextSample();

        // The envelope was stepped directly rather than through the renderer, so the held count
        // that releaseVoice reads is set by hand.
        voice.heldSamples = held;
        releaseVoice (voice, sr);
        EXPECT_EQ (voice.note, -1);
        EXPECT_NEAR (voice.ampEnvelope.getParameters().release, c.releaseSeconds, 1.0e-5) << c.sound << " held " << c.heldSeconds;

        auto releaseSamples = 0;

        // The ten-second cap makes a release that never ends fail the check below instead of
        // hanging.
        while (voice.ampEnvelope.isActive() && releaseSamples < 10 * (int) sr)
        {
            voice.ampEnvelope.getNextSample();
            ++releaseSamples;
        }

        // The envelope steps in single precision, so a long release drifts by a fraction of a percent.
        EXPECT_NEAR (releaseSamples / sr, c.releaseSeconds, c.releaseSeconds * 0.002 + 2.0 / sr) << c.sound << " held " << c.heldSeconds;
    }
}

TEST (SynthVoice, PluckLoopFitsThePitch)
{
    struct Case
    {
        double sr;
        int note;
        int expectedLength;
    };

    const Case cases[] = {
        { 44100.0, 119, 5 }, // 7902 Hz
        { 44100.0, 127, 3 },
        { 22050.0, 127, 2 }, // above half the sample rate
        { 44100.0, 0, 5393 }, // 8.18 Hz fits the eighth-second line
        { 8000.0, 0, 978 },
        { 192000.0, 0, 23483 },
    };

    for (const auto& c : cases)
    {
        auto voice = preparedVoice (c.sr);
        startVoice (voice, c.note, 0.8f, 8, c.sr);
        EXPECT_EQ (voice.pluckLength, c.expectedLength) << c.sr << " " << c.note;
        EXPECT_LT (voice.pluckLength, (int) voice.pluckBuffer.size());
        EXPECT_GT (voice.pluckFeedback, 0.0f);
        EXPECT_LT (voice.pluckFeedback, 1.0f);
    }

    // The burst depends only on note and velocity.
    auto a = preparedVoice (44100.0), b = preparedVoice (44100.0);
    startVoice (a, 50, 0.5f, 8, 44100.0);
    // b renders 300 samples before its start, so equal buffers show the burst owes nothing to
    // earlier rendering.
    renderVoiceSamples (b, std::vector<float> (300).data(), 300, 44100.0);
    startVoice (b, 50, 0.5f, 8, 44100.0);
    EXPECT_EQ (a.pluckBuffer, b.pluckBuffer);
}

// The block renderer against the term-by-term formulas over whole notes (attack to silence, with
// the release), in ragged block sizes. The high notes wrap their phases while sounding.
TEST (SynthVoice, FastOscillatorsMatchTheFormulas)
{
    struct Case
    {
        double sr;
        int note, midiVelocity;
        double seconds;
    };

    const Case cases[] = {
        { 48000.0, 36, 100, 1.5 },
        { 48000.0, 69, 127, 3.0 },
        { 48000.0, 108, 60, 1.5 },
        { 44100.0, 100, 90, 2.0 },
        { 22050.0, 127, 127, 1.0 }, // above Nyquist
        { 192000.0, 21, 30, 1.0 },
    };
    const std::vector<SampleZone> bank { makeZone (60, true, 30000, 44100.0), makeZone (60, false, 30000, 44100.0) };
    const int blockSizes[] = { 1, 7, 128, 333, 1000, 64, 129 };

    for (int sound = 0; sound < 10; ++sound)
    {
        for (const auto& c : cases)
        {
            auto fast = preparedVoice (c.sr);
            startVoice (fast, c.note, (float) c.midiVelocity / 127.0f, sound, c.sr, &bank);
            // The reference starts from a copy of the started voice, so any difference comes from
            // stepping alone.
            auto reference = fast;

            const auto total = (int) (c.seconds * c.sr);
            const auto releaseAt = total * 2 / 3;
            std::vector<float> out ((size_t) total);
            auto maxError = 0.0f;
            auto done = 0;

            for (int block = 0; done < total; ++block)
            {
                // Block sizes cycle through the seven entries and are cut at releaseAt. So a block
                // always ends there, and both voices are released before the same sample.
                auto n = std::min (blockSizes[block % 7], total - done);

                if (done < releaseAt)
                    n = std::min (n, releaseAt - done);

                renderVoiceSamples (fast, out.data() + done, n, c.sr);

                for (int i = 0; i < n; ++i)
                    maxError = std::max (maxError, std::abs (out[(size_t) (done + i)] - referenceSample (reference, c.sr)));

                done += n;

                if (done == releaseAt)
                {
                    releaseVoice (fast, c.sr);
                    releaseVoice (reference, c.sr);
                }
            }

            EXPECT_LE (maxError, 1.0e-5f) << "sound " << sound << " note " << c.note << " at " << c.sr;
            // Phases are compared modulo 100 turns because the formulas use 0.5, 2.74, 3.58, 5.43
            // and 8.9 times the phase. 100 is the fewest whole turns that puts every such multiple
            // on a whole turn too. The detune phase meets only whole multiples, so one turn
            // suffices, and the LFO phase is compared unreduced.
            EXPECT_NEAR (std::remainder (fast.phase - reference.phase, twoPi * 100.0), 0.0, 1.0e-6);
            EXPECT_NEAR (std::remainder (fast.detunePhaseA - reference.detunePhaseA, twoPi), 0.0, 1.0e-6);
            EXPECT_NEAR (fast.lfoPhase, reference.lfoPhase, 1.0e-6);
            EXPECT_EQ (fast.ampEnvelope.isActive(), reference.ampEnvelope.isActive());
        }
    }
}
