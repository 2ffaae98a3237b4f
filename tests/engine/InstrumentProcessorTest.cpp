#include "engine/OrvoAudioProcessor.h"
#include "engine/PianoSampleBank.h"
#include "engine/SoundTable.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// A standalone processor playing dense notes from its own clock.
std::unique_ptr<OrvoAudioProcessor> playingProcessor()
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    processor->transportRunning = true;
    setPlainValue (*processor, "intervalSync", 9.0f);
    setPlainValue (*processor, "internalTempo", 240.0f);
    return processor;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return std::max (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}
} // namespace

TEST (InstrumentOutput, VolumeSetsTheGainAndThePeakIsPublished)
{
    struct Case
    {
        float volumeDb;
        float minPeak, maxPeak;
    };

    const Case cases[] = {
        { -100.0f, 0.0f, 0.0f }, // silence
        { -99.9f, 1.0e-9f, 1.0e-5f },
        { -36.0f, 1.0e-4f, 0.05f },
        { 0.0f, 1.0e-2f, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto processor = playingProcessor();
        // Beyond the knob's range too: the raw value decides.
        processor->synthVolValue->store (c.volumeDb);
        ProcessorRunner runner (*processor, 48000.0, 512);
        auto loudest = 0.0f;

        for (int block = 0; block < 40; ++block)
        {
            runner.runBlock();
            const auto peak = peakOf (runner.buffer);
            EXPECT_EQ (processor->outputPeak.load(), peak) << c.volumeDb;
            loudest = std::max (loudest, peak);
        }

        EXPECT_GE (loudest, c.minPeak) << c.volumeDb;
        EXPECT_LE (loudest, c.maxPeak) << c.volumeDb;

        // A block without samples renders nothing and publishes the last peak again.
        const auto last = processor->outputPeak.load();
        processor->outputPeak = -1.0f;
        runner.runBlock (0);
        EXPECT_EQ (processor->outputPeak.load(), last);
    }
}

TEST (InstrumentOutput, NothingRendersWhileTheInstrumentIsOff)
{
    auto processor = playingProcessor();
    processor->setOutput ({});
    ProcessorRunner runner (*processor, 48000.0, 512);
    std::size_t noteOns = 0;

    for (int block = 0; block < 40; ++block)
    {
        for (const auto& event : runner.runBlock())
            noteOns += event.message.isNoteOn() ? 1u : 0u;

        EXPECT_EQ (peakOf (runner.buffer), 0.0f);
    }

    EXPECT_GT (noteOns, 0u);
    EXPECT_EQ (processor->outputPeak.load(), 0.0f);
}

TEST (InstrumentOutput, EverySoundPlaysWithoutAllocating)
{
    for (const auto& sound : soundTable)
    {
        auto processor = playingProcessor();
        getPianoZones(); // the Piano sounds once its bank is decoded, which setOutput only starts
        processor->setOutput (sound.key);
        processor->setRateAndBufferSizeDetails (44100.0, 512);
        processor->prepareToPlay (44100.0, 512);

        juce::AudioBuffer<float> buffer (2, 10000);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        std::size_t allocations = 0;
        auto loudest = 0.0f;

        for (int block = 0; block < 200; ++block)
        {
            // The first block, beyond the prepared size, may grow the buses once.
            const auto numSamples = block == 0 ? 10000 : (block % 5 == 0 ? 37 : 512);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, numSamples);
            midi.clear();

            {
                AllocationCounter counter;
                processor->processBlock (view, midi);

                if (block > 0)
                    allocations += counter.count();
            }

            loudest = std::max (loudest, processor->outputPeak.load());
        }

        EXPECT_EQ (allocations, 0u) << sound.label;
        EXPECT_GT (loudest, 0.01f) << sound.label;
    }
}

TEST (InstrumentOutput, SwitchingBackOnReleasesTheVoicesHeldWhenItWasSwitchedOff)
{
    // The Organ holds at full level until its note-off, which goes elsewhere while the output is
    // switched away (the transport stops meanwhile, so nothing plays on).
    auto processor = playingProcessor();
    processor->setOutput ("synth:organ");
    setPlainValue (*processor, "lengthMode", 1.0f);
    setPlainValue (*processor, "lengthFree", 2.0f);
    ProcessorRunner runner (*processor, 48000.0, 512);

    auto heldVoices = [&]
    {
        return std::count_if (processor->synth.voices.begin(), processor->synth.voices.end(), [] (const SynthVoice& v)
                              { return v.note >= 0; });
    };

    for (int block = 0; block < 100 && heldVoices() == 0; ++block)
        runner.runBlock();

    processor->setOutput ({});
    processor->transportRunning = false;
    runner.run (400);
    ASSERT_GT (heldVoices(), 0);

    processor->setOutput ("synth:organ");
    runner.runBlock();
    EXPECT_EQ (heldVoices(), 0);

    // Silent once the release, the echoes and the reverb have died away.
    runner.run (4 * 48000 / 512);
    EXPECT_LT (peakOf (runner.buffer), 1.0e-3f);
}
