#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

TEST (Vst3Host, BundleExists)
{
    EXPECT_TRUE (juce::File (ORVO_VST3_BUNDLE).exists()) << ORVO_VST3_BUNDLE;
}
