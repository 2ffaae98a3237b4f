/*
 * Keeps the fixed table of demonstration set-ups, finds one by exact identifier, and picks the
 * value after "--pose" from a list of arguments or the running application's command line.
 */
#include "engine/DemonstrationSetups.h"

#include <juce_events/juce_events.h>

const std::vector<DemonstrationSetup>& getDemonstrationSetups()
{
    static const std::vector<DemonstrationSetup> setups {
        { "vantor-01", 6, { { "morphPos", 62.0f } }, "synth" },
        { "vantor-02", 2, { { "autoSweep", 1.0f } }, "piano" },
        { "vantor-03", 8, { { "morphPos", 40.0f } }, "synth:bells" },
        { "vantor-04", 1, { { "intervalMode", 2.0f }, { "lengthMode", 1.0f }, { "morphPos", 55.0f } }, "synth:sine" },
        { "vantor-05", 7, { { "morphPos", 25.0f } }, "synth:triangle" },
    };

    return setups;
}

const DemonstrationSetup* findDemonstrationSetup (const juce::String& identifier)
{
    // The pointer is into the static table, so it stays valid for the program's life.
    for (const auto& setup : getDemonstrationSetups())
        if (identifier == setup.identifier)
            return &setup;

    return nullptr;
}

juce::String findPoseArgument (const juce::StringArray& arguments)
{
    // Stopping before the last argument makes a trailing "--pose" yield empty; with no arguments
    // the bound is -1 and nothing runs.
    for (int i = 0; i < arguments.size() - 1; ++i)
        if (arguments[i] == "--pose")
            return arguments[i + 1];

    return {};
}

juce::String getPoseArgument()
{
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        return findPoseArgument (juce::JUCEApplicationBase::getCommandLineParameterArray());

    return {};
}
