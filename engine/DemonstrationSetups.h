#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One plain-value parameter write of a demonstration set-up.
struct SetupParameterWrite
{
    const char* identifier;
    float plainValue;
};

// A demonstration set-up that "--pose" names: a factory preset, a few writes over it and a sound.
struct DemonstrationSetup
{
    const char* identifier;
    int presetIndex;
    std::vector<SetupParameterWrite> writes;
    const char* outputKey;
};

// The five set-ups in matching order; built on the first call from any thread, constant afterwards.
const std::vector<DemonstrationSetup>& getDemonstrationSetups();

// The set-up whose identifier equals the text exactly (case counts), or null.
const DemonstrationSetup* findDemonstrationSetup (const juce::String& identifier);

// The argument that follows the first "--pose", or empty when there is none or nothing follows it.
juce::String findPoseArgument (const juce::StringArray& arguments);

// findPoseArgument over the running application's command line; empty when no application runs
// (the plug-in).
juce::String getPoseArgument();
