#include "engine/OrvoAudioProcessor.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

TEST (Processor, NewInstanceStartsOnPresetZero)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (p->currentPresetIndex.load(), 0);
    EXPECT_EQ (p->morphCC.load(), -1);
}
