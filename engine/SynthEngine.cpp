/*
 * Renders the internal instrument block by block: renderBlock walks the MIDI events in order,
 * rendering all active voices up to each event's sample position before applying it, so notes
 * start and stop on their sample. Voices add into the dry and send buses; the send bus feeds two
 * feedback delays whose echoes join the dry signal, then the reverb runs and tanh clips.
 */
#include "engine/SynthEngine.h"

#include "engine/VoiceOscillators.h"

#include <algorithm>
#include <climits>
#include <cmath>

SynthEngine::SynthEngine() = default;

void SynthEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (auto& voice : voices)
        prepareVoice (voice, sampleRate);

    nextVoiceToSteal = 0;

    const auto rate = std::max (sampleRate, 0.0);
    // At 48 kHz the lines hold 15360 and 23040 samples; a zero or negative rate still leaves one
    // slot each, so the modulo in the mixers never divides by zero.
    delayLineL.assign ((size_t) std::max (1, (int) (0.32 * rate)), 0.0f);
    delayLineR.assign ((size_t) std::max (1, (int) (0.48 * rate)), 0.0f);
    delayPosL = delayPosR = 0;

    // Sized ahead so blocks of up to 8192 samples need no allocation in renderBlock.
    dryBus.assign (preparedBusSize, 0.0f);
    sendBus.assign (preparedBusSize, 0.0f);

    // Nothing renders without a positive rate, and the reverb cannot be sized for one.
    if (sampleRate > 0.0)
        reverb.setSampleRate (sampleRate);

    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.7f;
    parameters.damping = 0.35f;
    parameters.wetLevel = 0.33f;
    parameters.dryLevel = 0.85f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);
    reverb.reset();
}

// Share of a voice's output sent to the delays, by sound id; ids 0, 1, 7, 8 and any unknown id
// send all of it, Piano none.
float SynthEngine::sendLevelForSound (int sound)
{
    switch (sound)
    {
        case 2: // Pure Sine
        case 3: // Triangle
            return 0.25f;
        case 4: // Piano
            return 0.0f;
        case 5: // E-Piano
        case 9: // Bells
            return 0.8f;
        case 6: // Organ
            return 0.35f;
        default:
            return 1.0f;
    }
}

SynthVoice& SynthEngine::voiceForNewNote()
{
    for (auto& voice : voices)
        if (! voice.ampEnvelope.isActive())
            return voice;

    // Every voice sounds: steal round-robin, held or releasing alike.
    auto& stolen = voices[(size_t) nextVoiceToSteal];
    // With all 32 busy, successive notes take voices 0, 1, 2 and so on, wrapping after 31,
    // whatever their age.
    nextVoiceToSteal = (nextVoiceToSteal + 1) % numVoices;
    return stolen;
}

void SynthEngine::renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int soundId, float gain)
{
    const auto numSamples = buffer.getNumSamples();

    // delayLineL is empty only before the first prepare.
    if (! (sampleRate > 0.0) || numSamples <= 0 || buffer.getNumChannels() < 1 || delayLineL.empty())
        return;

    // A block beyond the prepared size grows the buses once, on this thread.
    if ((int) dryBus.size() < numSamples)
    {
        dryBus.resize ((size_t) numSamples);
        sendBus.resize ((size_t) numSamples);
    }

    // Only the first numSamples are cleared and used; a bus grown by an earlier block keeps its
    // size.
    std::fill (dryBus.begin(), dryBus.begin() + numSamples, 0.0f);
    std::fill (sendBus.begin(), sendBus.begin() + numSamples, 0.0f);

    auto position = 0;

    for (const auto event : midi)
    {
        // Renders up to the event first; its position is clamped to the block, and an event
        // earlier than position renders nothing more.
        renderVoices (position, juce::jlimit (0, numSamples, event.samplePosition), gain);

        if (event.numBytes < 3)
            continue;

        const auto status = event.data[0] & 0xf0;
        const auto number = (int) (event.data[1] & 0x7f);
        const auto value = (int) (event.data[2] & 0x7f);

        // A note-on with velocity 0 falls through to the note-off branch below.
        if (status == 0x90 && value > 0)
        {
            startVoice (voiceForNewNote(), number, (float) value / 127.0f, soundId, sampleRate, pianoBank);
        }
        else if (status == 0xb0 && number == 123)
        {
            releaseHeldVoices();
        }
        else if (status == 0x80 || status == 0x90)
        {
            // Every voice holding this note is released, since repeated note-ons of one note each
            // take their own voice.
            for (auto& voice : voices)
                if (voice.note == number)
                    releaseVoice (voice, sampleRate);
        }
    }

    renderVoices (position, numSamples, gain);

    auto* left = buffer.getWritePointer (0);

    if (buffer.getNumChannels() >= 2)
    {
        auto* right = buffer.getWritePointer (1);
        mixStereo (left, right, numSamples);
        // The delays add to what the buffer already held, and the reverb then processes all of it.
        reverb.processStereo (left, right, numSamples);
    }
    else
    {
        mixMono (left, numSamples);
        reverb.processMono (left, numSamples);
    }

    // tanh keeps every output sample within -1 to 1, so the peak of the first two channels is at
    // most 1.
    auto blockPeak = 0.0f;

    for (int channel = 0; channel < std::min (2, buffer.getNumChannels()); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            samples[i] = std::tanh (samples[i]);
            blockPeak = std::max (blockPeak, std::abs (samples[i]));
        }
    }

    peak = blockPeak;
}

void SynthEngine::releaseHeldVoices()
{
    for (auto& voice : voices)
        if (voice.note >= 0)
            releaseVoice (voice, sampleRate);
}

void SynthEngine::mixStereo (float* left, float* right, int numSamples)
{
    const auto lengthL = (int) delayLineL.size();
    const auto lengthR = (int) delayLineR.size();

    for (int j = 0; j < numSamples; ++j)
    {
        const auto d = dryBus[(size_t) j];
        const auto s = sendBus[(size_t) j];

        const auto echoL = delayLineL[(size_t) delayPosL];
        // Each line stores the send sample plus 0.35 of its echo, so each repeat, every 0.32 s on
        // the left, falls by that factor; the output gets the dry sample plus 0.3 of the echo.
        delayLineL[(size_t) delayPosL] = s + 0.35f * echoL;
        delayPosL = (delayPosL + 1) % lengthL;
        left[j] += d + 0.3f * echoL;

        const auto echoR = delayLineR[(size_t) delayPosR];
        delayLineR[(size_t) delayPosR] = s + 0.35f * echoR;
        delayPosR = (delayPosR + 1) % lengthR;
        right[j] += d + 0.3f * echoR;
    }
}

void SynthEngine::mixMono (float* out, int numSamples)
{
    const auto lengthL = (int) delayLineL.size();

    for (int j = 0; j < numSamples; ++j)
    {
        const auto echo = delayLineL[(size_t) delayPosL];
        delayLineL[(size_t) delayPosL] = sendBus[(size_t) j] + 0.35f * echo;
        delayPosL = (delayPosL + 1) % lengthL;
        out[j] += dryBus[(size_t) j] + 0.3f * echo;
    }
}

void SynthEngine::renderVoices (int& position, int upTo, float gain)
{
    constexpr int chunk = 256;
    float envelope[chunk], oscillator[chunk];
    // An upTo below position renders nothing and leaves position as it is.
    upTo = std::max (upTo, position);

    for (auto& voice : voices)
    {
        if (! voice.ampEnvelope.isActive())
            continue;

        const auto send = sendLevelForSound (voice.sound);
        // Gain 1 and level 1 give a factor of 0.16 per voice before the envelope.
        const auto scale = gain * 0.16f * voice.level;

        for (int start = position; start < upTo; start += chunk)
        {
            const auto n = std::min (chunk, upTo - start);

            // The envelope runs first for the whole chunk: a Piano sample that ends inside it turns
            // the envelope idle and gives silence from there, as sample by sample.
            auto amp = voice.ampEnvelope; // a local copy stays in registers

            for (int i = 0; i < n; ++i)
                envelope[i] = amp.getNextSample();

            voice.ampEnvelope = amp;

            renderVoiceSamples (voice, oscillator, n, sampleRate);

            auto* dry = dryBus.data() + start;
            auto* wet = sendBus.data() + start;

            for (int i = 0; i < n; ++i)
            {
                const auto y = oscillator[i] * scale * envelope[i];
                dry[i] += y;
                wet[i] += y * send;
            }
        }

        // Saturates rather than overflowing for a note held for more than half a day.
        if (voice.note >= 0)
            voice.heldSamples = (int) std::min ((juce::int64) INT_MAX, (juce::int64) voice.heldSamples + (upTo - position));
    }

    position = upTo;
}
