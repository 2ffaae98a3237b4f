#include "tests/support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

// What a host hears on the plug-in's MIDI output while its transport plays.
TEST (Vst3MidiOutput, PresetZeroPlaysOnTheSixteenthGridAt120Bpm)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ORVO_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1) << ORVO_VST3_BUNDLE;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    FakePlayHead playHead; // playing from beat 0 at 120 BPM
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<juce::int64> noteOnSamples;
    int noteOffs = 0;

    // Eight beats; a sixteenth of a bar is a quarter beat, 6000 samples.
    for (int block = 0; block < 375; ++block)
    {
        buffer.clear();
        midi.clear();
        instance->processBlock (buffer, midi);
        *playHead.ppq += 512.0 * 120.0 / 60.0 / 48000.0;

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            EXPECT_EQ (message.getChannel(), 1);

            if (message.isNoteOn())
                noteOnSamples.push_back ((juce::int64) block * 512 + metadata.samplePosition);
            else if (message.isNoteOff())
                ++noteOffs;
        }
    }

    instance->setPlayHead (nullptr);
    instance->releaseResources();

    // The hosted instance draws its own random stream: the first step may be a rest, but every
    // step falls on the grid and about twenty of the steps in eight beats are notes.
    ASSERT_GE (noteOnSamples.size(), 8u);
    EXPECT_GE (noteOffs, (int) noteOnSamples.size() - 1);

    for (const auto sample : noteOnSamples)
        EXPECT_EQ (sample % 6000, 0) << "note-on at sample " << sample;
}
