#include "engine/VoiceOscillators.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double wrapLimit = twoPi * 1024.0;
// The main phase also drives the partials at 0.5, 2.74, 3.58, 5.43 and 8.9 times the note, so it is
// reduced by a multiple of 2 pi that is a whole number of turns for each of them; the detuned
// layers only carry whole-number partials.
constexpr double mainWrapPeriod = twoPi * 100.0;

// Oscillators are computed in chunks: each chunk starts its recurrences from the voice's exact phases,
// so rounding cannot build up beyond one chunk.
constexpr int chunkSize = 256;

int harmonicsFor (double frequency, double sampleRate)
{
    return (int) juce::jlimit (3.0, 9.0, sampleRate * 0.35 / std::max (frequency, 20.0));
}

// Rotation slots: the per-sample phase steps of every oscillator, as multiples of the main one.
enum Rotation
{
    mainStep,
    upperStep,
    lowerStep,
    halfStep,
    step274,
    step358,
    step543,
    step890,
    tremoloStep,
    vibratoStep,
    numRotations
};

void updateRotations (SynthVoice& v, double sampleRate)
{
    if (v.rotationFrequency == v.frequency && v.rotationSampleRate == sampleRate)
        return;

    const auto inc = twoPi * v.frequency / sampleRate;
    const double steps[numRotations] = { inc, inc * 1.0055, inc * 0.9965, inc * 0.5, inc * 2.74, inc * 3.58, inc * 5.43, inc * 8.9, twoPi * 4.6 / sampleRate, twoPi * 6.0 / sampleRate };

    for (int i = 0; i < numRotations; ++i)
    {
        v.rotationCos[(size_t) i] = std::cos (steps[i]);
        v.rotationSin[(size_t) i] = std::sin (steps[i]);
    }

    v.rotationFrequency = v.frequency;
    v.rotationSampleRate = sampleRate;
}

// sin and cos of angle + i step for i < n. Sixteen interleaved recurrences (each sample rotates
// the one sixteen before it) leave the loop free of a sample-to-sample dependency, so it
// vectorises; each chunk starts again from the exact angle.
void fillPhasor (double angle, double stepCos, double stepSin, double* s, double* c, int n) noexcept
{
    constexpr int lanes = 16;
    double seedS[lanes], seedC[lanes];
    seedS[0] = std::sin (angle);
    seedC[0] = std::cos (angle);

    // The first sixteen by doubling: samples width..2 width - 1 are the first width turned by
    // width steps, so no seed waits for more than four rotations.
    auto jumpC = stepCos, jumpS = stepSin;

    for (int width = 1; width < lanes; width *= 2)
    {
        for (int j = 0; j < width; ++j)
        {
            seedS[width + j] = seedS[j] * jumpC + seedC[j] * jumpS;
            seedC[width + j] = seedC[j] * jumpC - seedS[j] * jumpS;
        }

        const auto nc = jumpC * jumpC - jumpS * jumpS;
        jumpS = 2.0 * jumpS * jumpC;
        jumpC = nc;
    }

    const auto first = std::min (n, lanes);
    std::copy (seedS, seedS + first, s);
    std::copy (seedC, seedC + first, c);

    // jump is now the rotation by sixteen steps.
    for (int i = lanes; i < n; ++i)
    {
        s[i] = s[i - lanes] * jumpC + c[i - lanes] * jumpS;
        c[i] = c[i - lanes] * jumpC - s[i - lanes] * jumpS;
    }
}

void fillPhasor (double angle, const SynthVoice& v, Rotation r, double* s, double* c, int n) noexcept
{
    fillPhasor (angle, v.rotationCos[(size_t) r], v.rotationSin[(size_t) r], s, c, n);
}

struct Increments
{
    double main, a, b;

    explicit Increments (double inc) :
        main (inc), a (inc * 1.0055), b (inc * 0.9965) {}
};

void wrapPhases (SynthVoice& v) noexcept
{
    v.phase = std::fmod (v.phase, mainWrapPeriod);
    v.detunePhaseA = std::fmod (v.detunePhaseA, twoPi);
    v.detunePhaseB = std::fmod (v.detunePhaseB, twoPi);
}

// How many samples, at most limit, can pass before the main phase exceeds the wrap limit (that
// sample included), so that a chunk ends exactly where the phases are reduced.
int samplesBeforeWrap (const SynthVoice& v, double inc, int limit) noexcept
{
    const auto room = (wrapLimit - v.phase) / inc;
    return room >= (double) limit ? limit : std::max (1, (int) room + 1);
}

// Moves the phases n samples on with a fixed increment; n never crosses the wrap limit by more
// than its last sample.
void advancePhases (SynthVoice& v, int n, const Increments& inc) noexcept
{
    v.phase += n * inc.main;
    v.detunePhaseA += n * inc.a;
    v.detunePhaseB += n * inc.b;

    if (v.phase > wrapLimit)
        wrapPhases (v);
}

// The same over any number of samples, for the sounds whose output does not read the phases.
void skipPhases (SynthVoice& v, int n, const Increments& inc) noexcept
{
    while (n > 0)
    {
        const auto step = samplesBeforeWrap (v, inc.main, n);
        advancePhases (v, step, inc);
        n -= step;
    }
}

// Sums over the layers of sum over k of sin (k x) / k, from each layer's sin x and cos x, by
// Clenshaw's recurrence; the layers' recurrences run side by side. Single precision is enough:
// each partial's rounding reaches the sum at most once (the recurrence's growth near cos x = +-1
// is cancelled by sin x), so the whole saw stays within a few 1e-7 of the exact sum.
template <int harmonics, int layers>
void sawSums (const double (*s)[chunkSize], const double (*c)[chunkSize], float* sums, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float twoC[layers], b1[layers], b2[layers];

        for (int l = 0; l < layers; ++l)
        {
            twoC[l] = (float) (2.0 * c[l][i]);
            b1[l] = b2[l] = 0.0f;
        }

        for (int k = harmonics; k >= 1; --k)
        {
            for (int l = 0; l < layers; ++l)
            {
                // Bracketed so that only one multiply-add waits for the previous step.
                const auto b = twoC[l] * b1[l] + (1.0f / (float) k - b2[l]);
                b2[l] = b1[l];
                b1[l] = b;
            }
        }

        auto sum = 0.0f;

        for (int l = 0; l < layers; ++l)
            sum += b1[l] * (float) s[l][i];

        sums[i] = sum;
    }
}

template <int layers>
void sawSums (const double (*s)[chunkSize], const double (*c)[chunkSize], float* sums, int n, int harmonics) noexcept
{
    switch (harmonics)
    {
        case 3:
            return sawSums<3, layers> (s, c, sums, n);
        case 4:
            return sawSums<4, layers> (s, c, sums, n);
        case 5:
            return sawSums<5, layers> (s, c, sums, n);
        case 6:
            return sawSums<6, layers> (s, c, sums, n);
        case 7:
            return sawSums<7, layers> (s, c, sums, n);
        case 8:
            return sawSums<8, layers> (s, c, sums, n);
        default:
            return sawSums<9, layers> (s, c, sums, n);
    }
}

// Scratch for one chunk: up to four phasors and the timbre envelope.
struct Chunk
{
    double s[4][chunkSize];
    double c[4][chunkSize];
    double mod[chunkSize];
    float sums[chunkSize];
};

void fillModEnvelope (SynthVoice& v, double* mod, int n) noexcept
{
    // Stepped on a local copy, which the compiler can keep in registers.
    auto envelope = v.modEnvelope;

    for (int i = 0; i < n; ++i)
        mod[i] = (double) envelope.getNextSample();

    v.modEnvelope = envelope;
}

void renderSine (const SynthVoice& v, float* out, int n, Chunk& k)
{
    fillPhasor (v.phase, v, mainStep, k.s[0], k.c[0], n);

    for (int i = 0; i < n; ++i)
        out[i] = (float) (0.9 * k.s[0][i]);
}

void renderTriangle (const SynthVoice& v, float* out, int n, Chunk& k, int harmonics)
{
    fillPhasor (v.phase, v, mainStep, k.s[0], k.c[0], n);
    const auto w5 = harmonics >= 5 ? 1.0 / 25.0 : 0.0;
    const auto w7 = harmonics >= 7 ? 1.0 / 49.0 : 0.0;

    for (int i = 0; i < n; ++i)
    {
        const auto s1 = k.s[0][i];
        const auto twoC = 2.0 * k.c[0][i];
        const auto s2 = twoC * s1;
        const auto s3 = twoC * s2 - s1;
        const auto s4 = twoC * s3 - s2;
        const auto s5 = twoC * s4 - s3;
        const auto s6 = twoC * s5 - s4;
        const auto s7 = twoC * s6 - s5;
        out[i] = (float) (0.85 * (s1 - s3 / 9.0 + s5 * w5 - s7 * w7));
    }
}

// Soft Saw (one layer) and Strings (three detuned layers).
void renderSaws (const SynthVoice& v, float* out, int n, Chunk& k, int harmonics, bool threeLayers)
{
    fillPhasor (v.phase, v, mainStep, k.s[0], k.c[0], n);

    if (threeLayers)
    {
        fillPhasor (v.detunePhaseA, v, upperStep, k.s[1], k.c[1], n);
        fillPhasor (v.detunePhaseB, v, lowerStep, k.s[2], k.c[2], n);
        sawSums<3> (k.s, k.c, k.sums, n, harmonics);
    }
    else
    {
        sawSums<1> (k.s, k.c, k.sums, n, harmonics);
    }

    const auto scale = threeLayers ? 0.42 * 0.62 : 0.75 * 0.62;

    for (int i = 0; i < n; ++i)
        out[i] = (float) (scale * (double) k.sums[i]);
}

void renderWarmPad (SynthVoice& v, float* out, int n, Chunk& k)
{
    fillModEnvelope (v, k.mod, n);
    // The fundamental follows from the sub-octave's phasor by the double-angle formulas.
    fillPhasor (v.phase * 0.5, v, halfStep, k.s[1], k.c[1], n);
    fillPhasor (v.detunePhaseA, v, upperStep, k.s[2], k.c[2], n);
    fillPhasor (v.detunePhaseB, v, lowerStep, k.s[3], k.c[3], n);
    const auto vel = (double) v.velocity;

    for (int i = 0; i < n; ++i)
    {
        const auto sh = k.s[1][i];
        const auto ch = k.c[1][i];
        const auto s1 = 2.0 * sh * ch;
        const auto s2 = 2.0 * s1 * (ch * ch - sh * sh);
        const auto s3 = s1 * (3.0 - 4.0 * s1 * s1);
        out[i] = (float) ((0.44 * (k.s[2][i] + s1) + 0.16 * k.s[3][i] + 0.28 * sh + (0.14 * vel * k.mod[i] + 0.22) * s2 + 0.08 * s3) / 1.55);
    }
}

void renderEPiano (SynthVoice& v, float* out, int n, Chunk& k)
{
    fillModEnvelope (v, k.mod, n);
    fillPhasor (v.phase, v, mainStep, k.s[0], k.c[0], n);
    fillPhasor (v.phase * 3.58, v, step358, k.s[1], k.c[1], n);
    fillPhasor (v.lfoPhase, v, tremoloStep, k.s[2], k.c[2], n);
    const auto vel = (double) v.velocity;
    const auto barDepth = 0.55 * vel * vel + 0.15;

    for (int i = 0; i < n; ++i)
    {
        const auto s1 = k.s[0][i];
        const auto s2 = 2.0 * s1 * k.c[0][i];
        out[i] = (float) ((0.12 * s2 + 0.8 * s1 + k.mod[i] * barDepth * k.s[1][i]) * (1.0 + 0.12 * k.s[2][i]));
    }

    v.lfoPhase += n * (twoPi * 4.6 / v.rotationSampleRate);
}

void renderBells (SynthVoice& v, float* out, int n, Chunk& k)
{
    fillModEnvelope (v, k.mod, n);
    fillPhasor (v.phase, v, mainStep, k.s[0], k.c[0], n);

    // Once the timbre envelope has decayed to nothing only the fundamental is left; the other
    // partials would be multiplied by exactly zero.
    if (std::all_of (k.mod, k.mod + n, [] (double m)
                     { return m == 0.0; }))
    {
        for (int i = 0; i < n; ++i)
            out[i] = (float) (0.8 * k.s[0][i]);

        return;
    }

    fillPhasor (v.phase * 5.43, v, step543, k.s[1], k.c[1], n);
    fillPhasor (v.phase * 2.74, v, step274, k.s[2], k.c[2], n);
    fillPhasor (v.phase * 8.9, v, step890, k.s[3], k.c[3], n);

    for (int i = 0; i < n; ++i)
    {
        const auto m = k.mod[i];
        out[i] = (float) (0.8 * (m * (0.24 * k.s[1][i] + 0.5 * k.s[2][i]) + k.s[0][i] + 0.1 * m * m * k.s[3][i]));
    }
}

// The vibrato bends the phase increment sample by sample, so the phase is summed sample by sample
// and the chunk ends where it wraps. Returns the samples rendered.
int renderOrgan (SynthVoice& v, float* out, int n, Chunk& k, const Increments& inc)
{
    const auto lfoIncrement = twoPi * 6.0 / v.rotationSampleRate;
    fillPhasor (v.lfoPhase, v, vibratoStep, k.s[0], k.c[0], n);

    // The half-phase carries the sub-octave; the fundamental and its overtones follow from it.
    // Its step is the plain half step turned by the vibrato's small extra angle, whose sine and
    // cosine a short series gives exactly.
    auto* stepC = k.c[2];
    auto* stepS = k.s[2];
    const auto halfC = v.rotationCos[halfStep];
    const auto halfS = v.rotationSin[halfStep];

    for (int i = 0; i < n; ++i)
    {
        const auto extra = inc.main * 0.0035 * k.s[0][i] * 0.5;
        const auto e2 = extra * extra;
        const auto ec = 1.0 - e2 * (0.5 - e2 * (1.0 / 24.0 - e2 / 720.0));
        const auto es = extra * (1.0 - e2 * (1.0 / 6.0 - e2 * (1.0 / 120.0 - e2 / 5040.0)));
        stepC[i] = halfC * ec - halfS * es;
        stepS[i] = halfS * ec + halfC * es;
    }

    auto hs = std::sin (v.phase * 0.5);
    auto hc = std::cos (v.phase * 0.5);
    auto count = n;

    // Far from the wrap, whole groups of four samples are turned from the group's first one, so
    // only one rotation per group waits for the previous, and the phase is summed in any order.
    const auto safeSamples = (wrapLimit - v.phase) / (inc.main * 1.004);

    if (safeSamples > (double) n)
    {
        auto i = 0;

        for (; i + 4 <= n; i += 4)
        {
            const auto c01 = stepC[i] * stepC[i + 1] - stepS[i] * stepS[i + 1];
            const auto s01 = stepS[i] * stepC[i + 1] + stepC[i] * stepS[i + 1];
            const auto c012 = c01 * stepC[i + 2] - s01 * stepS[i + 2];
            const auto s012 = s01 * stepC[i + 2] + c01 * stepS[i + 2];
            const auto c0123 = c012 * stepC[i + 3] - s012 * stepS[i + 3];
            const auto s0123 = s012 * stepC[i + 3] + c012 * stepS[i + 3];

            k.s[1][i] = hs;
            k.c[1][i] = hc;
            k.s[1][i + 1] = hs * stepC[i] + hc * stepS[i];
            k.c[1][i + 1] = hc * stepC[i] - hs * stepS[i];
            k.s[1][i + 2] = hs * c01 + hc * s01;
            k.c[1][i + 2] = hc * c01 - hs * s01;
            k.s[1][i + 3] = hs * c012 + hc * s012;
            k.c[1][i + 3] = hc * c012 - hs * s012;

            const auto nc = hc * c0123 - hs * s0123;
            hs = hs * c0123 + hc * s0123;
            hc = nc;
        }

        for (; i < n; ++i)
        {
            k.s[1][i] = hs;
            k.c[1][i] = hc;
            const auto nc = hc * stepC[i] - hs * stepS[i];
            hs = hs * stepC[i] + hc * stepS[i];
            hc = nc;
        }

        double sums[4] = {};

        for (i = 0; i + 4 <= n; i += 4)
            for (int j = 0; j < 4; ++j)
                sums[j] += k.s[0][i + j];

        for (; i < n; ++i)
            sums[0] += k.s[0][i];

        v.phase += inc.main * n + inc.main * 0.0035 * ((sums[0] + sums[1]) + (sums[2] + sums[3]));
        v.detunePhaseA += n * inc.a;
        v.detunePhaseB += n * inc.b;
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            k.s[1][i] = hs;
            k.c[1][i] = hc;
            const auto nc = hc * stepC[i] - hs * stepS[i];
            hs = hs * stepC[i] + hc * stepS[i];
            hc = nc;

            v.phase += inc.main * (1.0 + 0.0035 * k.s[0][i]);
            v.detunePhaseA += inc.a;
            v.detunePhaseB += inc.b;

            if (v.phase > wrapLimit)
            {
                wrapPhases (v);
                count = i + 1;
                break;
            }
        }
    }

    for (int i = 0; i < count; ++i)
    {
        const auto sh = k.s[1][i];
        const auto ch = k.c[1][i];
        const auto s1 = 2.0 * sh * ch;
        const auto c1 = ch * ch - sh * sh;
        const auto s2 = 2.0 * s1 * c1;
        const auto c2 = 1.0 - 2.0 * s1 * s1;
        const auto s3 = s1 * (3.0 - 4.0 * s1 * s1);
        const auto s4 = 2.0 * s2 * c2;
        out[i] = (float) (0.55 * (0.3 * sh + 0.55 * s1 + 0.28 * s2 + 0.18 * s3 + 0.14 * s4));
    }

    v.lfoPhase += count * lfoIncrement;
    return count;
}

void renderPluck (SynthVoice& v, float* out, int n, const Increments& inc)
{
    const auto length = std::max (1, v.pluckLength);
    const auto gain = v.note < 0 ? v.pluckFeedback * 0.9985f : v.pluckFeedback;
    auto* line = v.pluckBuffer.data();
    auto pos = v.pluckPos;

    for (int i = 0; i < n; ++i)
    {
        const auto current = line[pos];
        const auto next = pos + 1 < length ? pos + 1 : 0;
        line[pos] = (current + line[next]) * 0.5f * gain;
        pos = next;
        out[i] = 0.95f * current;
    }

    v.pluckPos = pos;
    skipPhases (v, n, inc);
}

void renderPiano (SynthVoice& v, float* out, int n, const Increments& inc)
{
    const auto* zone = v.sampleZone;
    const auto* d = zone != nullptr ? zone->getReadPointer (0) : nullptr;
    const auto end = zone != nullptr ? (double) (zone->getNumSamples() - 2) : 0.0;
    auto played = 0;

    for (; played < n && d != nullptr && v.samplePos < end; ++played)
    {
        const auto index = (int) v.samplePos;
        const auto s = d[index] + (d[index + 1] - d[index]) * (float) (v.samplePos - index);
        v.samplePos += v.sampleStep;
        out[played] = 1.35f * s;
    }

    skipPhases (v, played, inc);

    if (played < n)
    {
        // The recording is played once; its end frees the voice.
        v.ampEnvelope.reset();
        std::fill (out + played, out + n, 0.0f);
    }
}

void renderChunk (SynthVoice& v, float* out, int n, Chunk& k, double sampleRate)
{
    switch (v.sound)
    {
        case 1:
            return renderSaws (v, out, n, k, harmonicsFor (v.frequency, sampleRate), false);
        case 2:
            return renderSine (v, out, n, k);
        case 3:
            return renderTriangle (v, out, n, k, harmonicsFor (v.frequency, sampleRate));
        case 5:
            return renderEPiano (v, out, n, k);
        case 7:
            return renderSaws (v, out, n, k, harmonicsFor (v.frequency, sampleRate), true);
        case 9:
            return renderBells (v, out, n, k);
        default:
            return renderWarmPad (v, out, n, k);
    }
}
} // namespace

void renderVoiceSamples (SynthVoice& voice, float* output, int numSamples, double sampleRate)
{
    const Increments inc (twoPi * voice.frequency / sampleRate);

    if (voice.sound == 4)
        return renderPiano (voice, output, numSamples, inc);

    if (voice.sound == 8)
        return renderPluck (voice, output, numSamples, inc);

    updateRotations (voice, sampleRate);
    Chunk chunk;

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (chunkSize, numSamples - done);

        if (voice.sound == 6)
        {
            done += renderOrgan (voice, output + done, n, chunk, inc);
            continue;
        }

        const auto count = samplesBeforeWrap (voice, inc.main, n);
        renderChunk (voice, output + done, count, chunk, sampleRate);
        advancePhases (voice, count, inc);
        done += count;
    }
}
