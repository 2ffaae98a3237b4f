/*
 * Loads a fixed saved-state file into a new processor. It then checks that every parameter, and
 * the state kept outside the parameters, comes back to the recorded values.
 */
#include "engine/OrvoAudioProcessor.h"
#include "tests/engine/ParameterSnapshot.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

// A state block written by version 0.4.2. Every later version must load it to these values; the
// file is never regenerated.
TEST (SavedStateCompatibility, StateOfVersion042LoadsToTheSameParameters)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (juce::File (ORVO_TEST_DATA_DIR "/state-v2.bin").loadFileAsData (block));

    // Values are compared with != in differingParameters, so rows such as 2.49999976 hold the
    // exact float expected rather than a rounded one.
    const ParameterSnapshot expected {
        { "aNote0", 1.0f },
        { "aNote1", 0.0f },
        { "aNote10", 0.0f },
        { "aNote11", 0.0f },
        { "aNote2", 0.0f },
        { "aNote3", 0.0f },
        { "aNote4", 1.0f },
        { "aNote5", 0.0f },
        { "aNote6", 0.0f },
        { "aNote7", 1.0f },
        { "aNote8", 0.0f },
        { "aNote9", 0.0f },
        { "aOctMax", 2.0f },
        { "aOctMin", 1.0f },
        { "aRest0", 0.0f },
        { "aRest1", 0.0f },
        { "aRest2", 0.0f },
        { "aRest3", 0.0f },
        { "aRest4", 1.0f },
        { "aRest5", 0.0f },
        { "aRoot", 4.0f },
        { "aVelMax", 110.0f },
        { "aVelMin", 80.0f },
        { "autoSweep", 1.0f },
        { "bNote0", 1.0f },
        { "bNote1", 0.0f },
        { "bNote10", 0.0f },
        { "bNote11", 0.0f },
        { "bNote2", 0.0f },
        { "bNote3", 0.0f },
        { "bNote4", 1.0f },
        { "bNote5", 0.0f },
        { "bNote6", 1.0f },
        { "bNote7", 1.0f },
        { "bNote8", 0.0f },
        { "bNote9", 0.0f },
        { "bOctMax", 7.0f },
        { "bOctMin", 6.0f },
        { "bRest0", 0.0f },
        { "bRest1", 0.0f },
        { "bRest2", 0.0f },
        { "bRest3", 0.0f },
        { "bRest4", 0.0f },
        { "bRest5", 0.0f },
        { "bRoot", 11.0f },
        { "bVelMax", 110.0f },
        { "bVelMin", 17.0f },
        { "freeze", 1.0f },
        { "internalTempo", 133.5f },
        { "intervalFree", 2.49999976f },
        { "intervalMode", 0.0f },
        { "intervalSync", 5.0f },
        { "lengthFree", 0.125000015f },
        { "lengthMode", 0.0f },
        { "lengthSync", 6.0f },
        { "morphCurve", 3.0f },
        { "morphDurBars", 5.0f },
        { "morphDurFree", 95.0000305f },
        { "morphDurMode", 0.0f },
        { "morphMode", 1.0f },
        { "morphPos", 41.25f },
        { "synthVol", -9.5f },
        { "tempoSource", 1.0f },
        { "transpose", -7.0f },
    };

    // This is an undefined wrapper, which WrapperTypeDecidesTheDeliverableTerms shows gives
    // standalone behaviour.
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    processor->setStateInformation (block.getData(), (int) block.getSize());

    // Comparing against an empty StringArray means a failure prints every differing or missing id,
    // with expected and actual values, through PrintTo.
    EXPECT_EQ (differingParameters (expected, snapshotParameters (*processor)), juce::StringArray());
    // morphCC, the preset index and the output key live outside the parameter list, so the
    // snapshot misses them and they are checked one by one.
    EXPECT_EQ (processor->morphCC.load(), 74);
    EXPECT_EQ (processor->currentPresetIndex.load(), 3);
    EXPECT_EQ (processor->getOutputKey(), "synth:strings");
}
