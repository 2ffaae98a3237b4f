/*
 * Drives SynthEngine through a Rig that prepares it at a sample rate and renders MIDI into a
 * cleared buffer, then inspects both the output and the engine's exposed state: voices, delay
 * lines, buses, peak and steal cursor. The tests cover buffer sizes after prepare, allocation and
 * round-robin stealing across 32 voices, release handling, clamping of event positions, the stereo
 * echo times, the piano's zero send, the output ceiling, renders that must do nothing, and
 * rendering without allocation.
 */
#include "engine/SynthEngine.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Stores each message at its given sample position, even one outside the block; the clamping test
// depends on this.
juce::MidiBuffer events (std::initializer_list<std::pair<juce::MidiMessage, int>> list)
{
    juce::MidiBuffer midi;

    for (const auto& [message, position] : list)
        midi.addEvent (message, position);

    return midi;
}

juce::MidiMessage on (int note, int velocity = 100, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

juce::MidiMessage off (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note);
}

// A prepared engine with the buffers to drive it; the engine is large, so it lives on the heap.
struct Rig
{
    // prepare receives only the rate; blockSize sizes the rig's buffer alone.
    explicit Rig (double sr = 44100.0, int channels = 2, int blockSize = 512) :
        buffer (channels, blockSize)
    {
        engine->prepare (sr);
    }

    // Renders one block (cleared first, as the generator leaves it) and returns it.
    juce::AudioBuffer<float>& render (const juce::MidiBuffer& midi = {}, int sound = 0, float gain = 1.0f)
    {
        buffer.clear();
        engine->renderBlock (buffer, midi, sound, gain);
        return buffer;
    }

    // Renders blocks until numSamples have passed and returns the channels joined end to end.
    std::vector<std::vector<float>> record (int numSamples, const juce::MidiBuffer& first, int sound, float gain = 1.0f)
    {
        // MIDI goes only into the first block. The length rounds up to whole blocks: 44100 samples
        // in blocks of 512 runs 87 blocks, giving 44544 samples per channel.
        std::vector<std::vector<float>> out ((size_t) buffer.getNumChannels());

        for (auto done = 0; done < numSamples; done += buffer.getNumSamples())
        {
            render (done == 0 ? first : juce::MidiBuffer {}, sound, gain);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
        }

        return out;
    }

    // Counts voices whose amp envelope is active, so releasing voices count as well as held ones.
    int activeVoices() const
    {
        auto count = 0;

        for (const auto& voice : engine->voices)
            count += voice.ampEnvelope.isActive() ? 1 : 0;

        return count;
    }

    std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
    juce::AudioBuffer<float> buffer;
};

// Returns the index of the first nonzero sample at or after from, or -1 if there is none.
int firstNonZeroFrom (const std::vector<float>& samples, int from)
{
    for (auto i = (size_t) from; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return (int) i;

    return -1;
}

// One zone at note 60 holding 2000 samples of a sine with amplitude 0.8, stepping 0.06 radians per
// sample, at 44100 Hz.
std::vector<SampleZone> shortPianoBank()
{
    SampleZone zone;
    zone.note = 60;
    zone.sampleRate = 44100.0;
    zone.audio.setSize (1, 2000);

    for (int i = 0; i < 2000; ++i)
        zone.audio.setSample (0, i, 0.8f * (float) std::sin (i * 0.06));

    return { zone };
}
} // namespace

// At 44100 Hz, 14112 and 21168 samples are 0.32 s and 0.48 s, the echo times checked below, and
// 5512 is 44100 / 8 truncated.
TEST (SynthEngine, PreparationSizesDelaysAndBuses)
{
    Rig rig (44100.0);
    EXPECT_EQ (rig.engine->delayLineL.size(), 14112u);
    EXPECT_EQ (rig.engine->delayLineR.size(), 21168u);
    EXPECT_EQ (rig.engine->dryBus.size(), 8192u);
    EXPECT_EQ (rig.engine->voices[31].pluckBuffer.size(), 5512u);
    EXPECT_EQ (rig.activeVoices(), 0);
}

TEST (SynthEngine, SendLevels)
{
    // Sounds outside 0..9 fall back to a send of 1.
    const float expected[] = { 1.0f, 1.0f, 0.25f, 0.25f, 0.0f, 0.8f, 0.35f, 1.0f, 1.0f, 0.8f };

    for (int sound = 0; sound < 10; ++sound)
        EXPECT_EQ (SynthEngine::sendLevelForSound (sound), expected[sound]) << sound;

    EXPECT_EQ (SynthEngine::sendLevelForSound (10), 1.0f);
    EXPECT_EQ (SynthEngine::sendLevelForSound (-1), 1.0f);
}

// One note-on per sample offset, so voices 0..31 are filled in order.
TEST (SynthEngine, ThirtyThirdNoteStealsRoundRobin)
{
    Rig rig;
    juce::MidiBuffer chord;

    for (int i = 0; i < 32; ++i)
        chord.addEvent (on (40 + i), i);

    rig.render (chord);
    EXPECT_EQ (rig.activeVoices(), 32);

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (rig.engine->voices[(size_t) i].note, 40 + i);

    // A releasing voice still sounds, so it is not taken before the round-robin one.
    rig.render (events ({ { off (45), 0 }, { on (90), 10 }, { on (91), 20 } }));
    // No voice is free, so the two new notes take voices 0 and 1 in turn. Voice 5, which was
    // released, keeps sounding with note -1, and the steal cursor moves to 2.
    EXPECT_EQ (rig.engine->voices[0].note, 90);
    EXPECT_EQ (rig.engine->voices[1].note, 91);
    EXPECT_EQ (rig.engine->voices[5].note, -1);
    EXPECT_TRUE (rig.engine->voices[5].ampEnvelope.isActive());
    EXPECT_EQ (rig.engine->nextVoiceToSteal, 2);

    // Once a voice is free again it is used before stealing.
    rig.render (events ({ { juce::MidiMessage::allNotesOff (1), 0 } }));

    // Renders up to 300 blocks, until every release has finished.
    for (int block = 0; block < 300 && rig.activeVoices() > 0; ++block)
        rig.render();

    ASSERT_EQ (rig.activeVoices(), 0);
    rig.render (events ({ { on (70), 0 } }));
    EXPECT_EQ (rig.engine->voices[0].note, 70);
    // The free voice 0 is taken and the steal cursor does not move.
    EXPECT_EQ (rig.engine->nextVoiceToSteal, 2);
}

TEST (SynthEngine, ReleasesOnNoteOffVelocityZeroAndAllNotesOff)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        std::vector<int> stillHeld; // voice indices left holding their note
    };

    // Voices 0..3 hold 60, 62, 62 and 64. A note-off on another channel still releases, and
    // all-notes-off on channel 16 releases every voice, so channels are not matched. Controller 64
    // releases nothing.
    const Case cases[] = {
        { "note-off", off (62), { 0, 3 } },
        { "note-off on another channel", off (62, 9), { 0, 3 } },
        { "note-on velocity 0", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0), { 0, 3 } },
        { "controller 123 on channel 16", juce::MidiMessage::allNotesOff (16), {} },
        { "other controller", juce::MidiMessage::controllerEvent (1, 64, 127), { 0, 1, 2, 3 } },
        { "note-off of a note not held", off (70), { 0, 1, 2, 3 } },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        // Note 62 is held twice: both voices release.
        rig.render (events ({ { on (60), 0 }, { on (62), 0 }, { on (62), 1 }, { on (64), 2 } }));
        rig.render (events ({ { c.message, 100 } }));

        for (int i = 0; i < 4; ++i)
        {
            const auto& voice = rig.engine->voices[(size_t) i];
            const auto held = std::find (c.stillHeld.begin(), c.stillHeld.end(), i) != c.stillHeld.end();
            // A released voice has note -1 but stays active in its release.
            EXPECT_EQ (voice.note >= 0, held) << c.name << ", voice " << i;
            EXPECT_TRUE (voice.ampEnvelope.isActive()) << c.name << ", voice " << i;
        }
    }
}

TEST (SynthEngine, EventPositionsAreClampedToTheBlock)
{
    // A note-on past the block end starts after the whole block has been rendered.
    Rig rig;
    // Position 600 lies past the 512-sample block: the note is started after the block is
    // rendered, so the block is silent and heldSamples stays 0 until the next block adds 512.
    rig.render (events ({ { on (60), 600 } }));
    EXPECT_EQ (rig.buffer.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_EQ (rig.engine->voices[0].note, 60);
    EXPECT_EQ (rig.engine->voices[0].heldSamples, 0);
    rig.render();
    EXPECT_GT (rig.buffer.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_EQ (rig.engine->voices[0].heldSamples, 512);

    // A negative position counts as the block start, so it sounds exactly like one at 0.
    Rig early, atZero;
    // Position -50 is treated as 0, so the two renders match sample for sample.
    const auto& a = early.render (events ({ { on (60), -50 } }));
    const auto& b = atZero.render (events ({ { on (60), 0 } }));

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;

    EXPECT_GT (a.getMagnitude (0, 0, 512), 0.0f);
}

// With the reverb's wet part off, each channel is its dry signal plus its own echo: a short burst
// shows where each echo starts.
TEST (SynthEngine, EchoesAtThirtyTwoHundredthsLeftAndFortyEightRight)
{
    // Runs in stereo and in mono; in mono only the left delay may be used.
    for (const auto channels : { 2, 1 })
    {
        Rig rig (44100.0, channels);
        auto parameters = rig.engine->reverb.getParameters();
        parameters.wetLevel = 0.0f;
        rig.engine->reverb.setParameters (parameters);

        // Organ: short release, sends 0.35 to the delays.
        const auto out = rig.record (44100, events ({ { on (72, 127), 0 }, { off (72), 40 } }), 6, 0.5f);
        // Sound 6 at gain 0.5, released after 40 samples, recorded for one second.
        const auto onset = firstNonZeroFrom (out[0], 0);
        ASSERT_GE (onset, 0);
        // Searching from onset returns onset itself, so burstEnd is onset + 8000; that sample must
        // be silent, so the next nonzero sample is the echo.
        const auto burstEnd = firstNonZeroFrom (out[0], onset) + 8000;
        ASSERT_EQ (out[0][(size_t) burstEnd], 0.0f) << "the burst outlasts the gap before its echo";

        const auto leftEcho = firstNonZeroFrom (out[0], burstEnd);
        EXPECT_EQ (leftEcho - onset, 14112) << channels << " channels"; // 0.32 s

        if (channels == 2)
        {
            const auto rightEcho = firstNonZeroFrom (out[1], burstEnd);
            EXPECT_EQ (rightEcho - onset, 21168); // 0.48 s

            // Both come from the same send bus.
            for (int i = 0; i < 4000; ++i)
                ASSERT_EQ (out[0][(size_t) (leftEcho + i)], out[1][(size_t) (rightEcho + i)]) << i;
        }
        else
        {
            // Mono: the second echo of the left delay is the next sound; the right delay is unused.
            EXPECT_EQ (firstNonZeroFrom (out[0], leftEcho + 8000) - onset, 2 * 14112);
            // The right delay's position never advances and its line stays all zero.
            EXPECT_EQ (rig.engine->delayPosR, 0);
            EXPECT_EQ (rig.engine->delayLineR, std::vector<float> (21168, 0.0f));
        }
    }
}

TEST (SynthEngine, PianoSendsNothingToTheDelays)
{
    const auto bank = shortPianoBank();
    Rig rig;
    rig.engine->pianoBank = &bank;
    // Sound 4 is the piano, whose send level is 0.
    rig.render (events ({ { on (60, 127), 0 } }), 4);
    EXPECT_GT (rig.buffer.getMagnitude (0, 0, 512), 0.0f);

    // The recording ends within the block after next; the reverb's tail goes on, but no echo.
    auto sendSum = 0.0f;

    // Sums the first 512 send-bus entries over 100 blocks; any nonzero send would show.
    for (int block = 0; block < 100; ++block)
    {
        rig.render ({}, 4);

        for (int i = 0; i < 512; ++i)
            sendSum += std::abs (rig.engine->sendBus[(size_t) i]);
    }

    EXPECT_EQ (rig.activeVoices(), 0);
    EXPECT_EQ (sendSum, 0.0f);
    EXPECT_EQ (rig.engine->delayLineL, std::vector<float> (14112, 0.0f));
    EXPECT_EQ (rig.engine->delayLineR, std::vector<float> (21168, 0.0f));

    Rig reverbOnly;
    reverbOnly.engine->pianoBank = &bank;
    // A second rig with the reverb left as prepared: samples 4000..8000 follow the recording's
    // end, and a tail above 1e-4 shows the reverb still sounds without any echo.
    const auto out = reverbOnly.record (44100, events ({ { on (60, 127), 0 } }), 4);
    auto tail = 0.0f;

    for (size_t i = 4000; i < 8000; ++i)
        tail = std::max (tail, std::abs (out[0][i]));

    EXPECT_GT (tail, 1.0e-4f);
}

// Silence must give a peak of exactly 0.
TEST (SynthEngine, PeakIsBoundedAndZeroForSilence)
{
    Rig rig;
    rig.render();
    EXPECT_EQ (rig.engine->peak, 0.0f);

    juce::MidiBuffer chord;

    for (int i = 0; i < 32; ++i)
        chord.addEvent (on (30 + 2 * i, 127), 0);

    auto loudest = 0.0f;

    for (int block = 0; block < 40; ++block)
    {
        // 32 notes at velocity 127 with gain 20 per block. peak must equal the larger magnitude of
        // the two channels and stay at or below 1, while loudest above 0.99 shows the output
        // reaches the ceiling instead of being scaled well below it.
        const auto& out = rig.render (block == 0 ? chord : juce::MidiBuffer {}, 7, 20.0f);
        const auto magnitude = std::max (out.getMagnitude (0, 0, 512), out.getMagnitude (1, 0, 512));
        EXPECT_EQ (rig.engine->peak, magnitude);
        EXPECT_LE (rig.engine->peak, 1.0f);
        loudest = std::max (loudest, rig.engine->peak);
    }

    EXPECT_GT (loudest, 0.99f);
}

TEST (SynthEngine, RendersNothingWithoutRateSamplesOrChannels)
{
    // peak is set to 0.5 first, so an unchanged peak shows the render returned early; the
    // magnitude check is skipped for a zero-length buffer.
    auto expectUntouched = [] (SynthEngine& engine, juce::AudioBuffer<float>& buffer)
    {
        engine.peak = 0.5f;
        buffer.clear();
        engine.renderBlock (buffer, events ({ { on (60), 0 } }), 0, 1.0f);
        EXPECT_EQ (engine.peak, 0.5f);
        EXPECT_EQ (buffer.getNumSamples() > 0 ? buffer.getMagnitude (0, buffer.getNumSamples()) : 0.0f, 0.0f);

        for (const auto& voice : engine.voices)
            EXPECT_FALSE (voice.ampEnvelope.isActive());
    };

    auto engine = std::make_unique<SynthEngine>();
    juce::AudioBuffer<float> buffer (2, 256);
    expectUntouched (*engine, buffer); // never prepared

    engine->prepare (0.0);
    expectUntouched (*engine, buffer);

    engine->prepare (44100.0);
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 256);
    expectUntouched (*engine, empty);
    expectUntouched (*engine, noChannels);
}

TEST (SynthEngine, FiniteForEverySoundRateAndBlockSize)
{
    const auto bank = shortPianoBank();

    struct Case
    {
        double sr;
        int blockSize;
    };

    const Case cases[] = { { 22050.0, 1 }, { 44100.0, 8192 }, { 48000.0, 512 }, { 96000.0, 37 }, { 192000.0, 8192 }, { 192000.0, 3 } };

    for (int sound = 0; sound < 10; ++sound)
    {
        for (const auto& c : cases)
        {
            Rig rig (c.sr, 2, c.blockSize);
            rig.engine->pianoBank = &bank;
            juce::MidiBuffer chord;

            // Notes 0 and 127 are included alongside the piano zone's own note 60.
            for (const auto note : { 0, 21, 60, 96, 120, 127 })
                chord.addEvent (on (note, 127), 0);

            // A quarter second per case: at 44100 Hz in blocks of 8192, 11025 / 8192 + 1 gives 2
            // blocks.
            const auto blocks = (int) (0.25 * c.sr) / c.blockSize + 1;

            for (int block = 0; block < blocks; ++block)
            {
                const auto& out = rig.render (block == 0 ? chord : juce::MidiBuffer {}, sound, 2.0f);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < c.blockSize; ++i)
                        ASSERT_TRUE (std::isfinite (out.getSample (ch, i)) && std::abs (out.getSample (ch, i)) <= 1.0f)
                            << "sound " << sound << " at " << c.sr << " in blocks of " << c.blockSize;
            }
        }
    }
}

TEST (SynthEngine, RendersWithoutAllocating)
{
    const auto bank = shortPianoBank();
    Rig rig (48000.0, 2, 8192);
    rig.engine->pianoBank = &bank;
    // A first render before counting, so any first-call setup is excluded.
    rig.render();

    for (int sound = 0; sound < 10; ++sound)
    {
        juce::MidiBuffer midi;

        // 40 note-ons exceed the 32 voices, so stealing runs, followed by a note-off and an
        // all-notes-off inside the 8192-sample block.
        for (int i = 0; i < 40; ++i)
            midi.addEvent (on (30 + i, 100), i * 100);

        midi.addEvent (off (35), 5000);
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 8000);
        midi.ensureSize (4096);

        AllocationCounter counter;
        rig.engine->renderBlock (rig.buffer, midi, sound, 1.0f);
        // An empty second block renders the release tails under the same counter.
        rig.engine->renderBlock (rig.buffer, {}, sound, 1.0f);
        EXPECT_EQ (counter.count(), 0u) << "sound " << sound;
    }

    // A block over the prepared size grows the buses once.
    juce::AudioBuffer<float> big (2, 10000);
    // 10000 samples exceed the 8192-entry buses seen after prepare, so this first call may
    // allocate; the counted call after it must not.
    rig.engine->renderBlock (big, {}, 0, 1.0f);
    AllocationCounter counter;
    rig.engine->renderBlock (big, {}, 0, 1.0f);
    EXPECT_EQ (counter.count(), 0u);
}
