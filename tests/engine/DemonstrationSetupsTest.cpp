/*
 * Checks the demonstration set-ups, which are called by identifier through applyPose, and the
 * lookup of the "--pose" argument. For each known set-up, a second processor gets the same factory
 * preset, and the set-up's parameter writes are laid over its snapshot. The result must match the
 * posed processor exactly, along with its preset index and output key. Every non-empty identifier
 * also starts the transport and requests a sweep resync, but an unknown one changes nothing else.
 * An empty one does nothing at all.
 */
#include "engine/DemonstrationSetups.h"
#include "engine/FactoryPresets.h"
#include "engine/OrvoAudioProcessor.h"
#include "tests/engine/ParameterSnapshot.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

namespace
{
// One known set-up: which preset it loads, the plain values it writes on top, and the output key
// it selects.
struct SetupCase
{
    const char* identifier;
    // Index into getFactoryPresets(); it must also come back from currentPresetIndex after posing.
    int presetIndex;
    std::vector<std::pair<const char*, float>> writes;
    const char* outputKey;
};
} // namespace

TEST (DemonstrationSetups, EachSetupPutsTheProcessorIntoItsPlayingState)
{
    const std::vector<SetupCase> cases {
        { "vantor-01", 6, { { "morphPos", 62.0f } }, "synth" },
        { "vantor-02", 2, { { "autoSweep", 1.0f } }, "piano" },
        { "vantor-03", 8, { { "morphPos", 40.0f } }, "synth:bells" },
        { "vantor-04", 1, { { "intervalMode", 2.0f }, { "lengthMode", 1.0f }, { "morphPos", 55.0f } }, "synth:sine" },
        { "vantor-05", 7, { { "morphPos", 25.0f } }, "synth:triangle" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier);

        // What the set-up must leave: its preset with the writes over it.
        auto reference = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
        applyFactoryPreset (reference->parameters, getFactoryPresets()[(size_t) c.presetIndex]);
        // The snapshot is taken right after the preset, so it holds preset values for every
        // parameter the writes below leave alone.
        auto expected = snapshotParameters (*reference);

        // Writes replace preset values. For vantor-04 that is intervalMode 2, lengthMode 1 and
        // morphPos 55 over preset 1.
        for (const auto& [id, value] : c.writes)
            expected[id] = value;

        auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
        setPlainValue (*processor, "transpose", 7.0f); // a preset returns it to its default
        processor->applyPose (c.identifier);

        // An empty list means no parameter differs. This includes the transpose set just above,
        // which has to be back at its default.
        EXPECT_EQ (differingParameters (expected, snapshotParameters (*processor)), juce::StringArray());
        EXPECT_EQ (processor->currentPresetIndex.load(), c.presetIndex);
        EXPECT_EQ (processor->getOutputKey(), c.outputKey);
        EXPECT_TRUE (processor->transportRunning.load());
        EXPECT_TRUE (processor->sweepResyncRequested.load());
    }

    // Set-up vantor-04 keeps preset 1's free note length.
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    processor->applyPose ("vantor-04");
    // Preset 1 stores lengthFree 0.25. The set-up switches lengthMode to 1 but leaves that stored
    // time untouched.
    EXPECT_NEAR (getPlainValue (*processor, "lengthFree"), 0.25f, 1.0e-6f);
}

TEST (DemonstrationSetups, UnknownIdentifierOnlyStartsTheTransport)
{
    // Matching is exact and case-sensitive: other case, a leading space, a missing zero, an unused
    // number and the bare flag are all unknown.
    for (const auto* identifier : { "Vantor-01", "VANTOR-01", "vantor-06", "vantor-1", " vantor-01", "--pose" })
    {
        SCOPED_TRACE (identifier);
        auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
        const auto before = snapshotParameters (*processor);
        const auto outputBefore = processor->getOutputKey();

        processor->applyPose (identifier);

        EXPECT_EQ (differingParameters (before, snapshotParameters (*processor)), juce::StringArray());
        // Index 0 is the processor's value from construction; an unknown name does not load a
        // preset.
        EXPECT_EQ (processor->currentPresetIndex.load(), 0);
        EXPECT_EQ (processor->getOutputKey(), outputBefore);
        EXPECT_TRUE (processor->transportRunning.load());
        EXPECT_TRUE (processor->sweepResyncRequested.load());
    }

    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    // Only an empty identifier leaves the transport stopped and requests no resync.
    processor->applyPose ({});
    EXPECT_FALSE (processor->transportRunning.load());
    EXPECT_FALSE (processor->sweepResyncRequested.load());
}

TEST (DemonstrationSetups, PoseArgumentFromTheCommandLine)
{
    // The pose is the token right after the first exact "--pose", taken as it stands even if it is
    // another flag. A trailing "--pose", "--Pose" and "--pose=..." give an empty result.
    const std::vector<std::pair<juce::StringArray, juce::String>> cases {
        { {}, "" },
        { { "--pose" }, "" },
        { { "vantor-01", "--pose" }, "" },
        { { "--pose", "vantor-02" }, "vantor-02" },
        { { "--verbose", "--pose", "vantor-03", "--pose", "vantor-04" }, "vantor-03" },
        { { "--pose", "--pose", "vantor-01" }, "--pose" },
        { { "--pose", "Vantor-01" }, "Vantor-01" },
        { { "--Pose", "vantor-01" }, "" },
        { { "--pose=vantor-01" }, "" },
    };

    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ (findPoseArgument (arguments), expected) << arguments.joinIntoString (" ");

    // No application runs here, as in the plug-in: no set-up, and the transport stays stopped.
    EXPECT_EQ (getPoseArgument(), "");
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_FALSE (processor->transportRunning.load());
}
