// Reads the standalone program's settings file and checks that the state saved at exit ("filterState")
// holds the given demonstration set-up: the same parameters, preset and output as a processor that
// applied it. Usage: orvo_check_saved_state SETTINGS-FILE SETUP-ID

#include "engine/OrvoAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "orvo_check_saved_state: %s\n", message.toRawUTF8());
    return 1;
}

std::unique_ptr<OrvoAudioProcessor> makeProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return std::make_unique<OrvoAudioProcessor>();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: orvo_check_saved_state SETTINGS-FILE SETUP-ID");

    const juce::ScopedJuceInitialiser_GUI juce;

    const auto settingsFile = juce::File (juce::String (juce::CharPointer_UTF8 (argv[1])));
    juce::PropertiesFile settings (settingsFile, {});
    juce::MemoryBlock block;

    if (! settings.containsKey ("filterState") || ! block.fromBase64Encoding (settings.getValue ("filterState")) || block.isEmpty())
        return fail ("no saved state in " + settingsFile.getFullPathName());

    auto saved = makeProcessor();
    // The saved processor starts with an empty output and preset -99, so these can match the
    // set-up only if setStateInformation restores them; a state lacking them fails the checks
    // below.
    saved->setOutput ({});
    saved->currentPresetIndex = -99;
    saved->setStateInformation (block.getData(), (int) block.getSize());

    auto expected = makeProcessor();
    // The reference is a default processor with SETUP-ID applied, for example the parameters,
    // preset and output that set-up selects.
    expected->applyPose (juce::CharPointer_UTF8 (argv[2]));

    int mismatches = 0;

    // Each of the reference's parameters is looked up by paramID in both processors; the reference
    // cast throws if a parameter is not a RangedAudioParameter.
    for (auto* parameter : expected->getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID;
        const auto want = expected->parameters.getRawParameterValue (id)->load();
        const auto got = saved->parameters.getRawParameterValue (id)->load();

        // The raw values are compared exactly, so even a rounding difference counts as a mismatch.
        if (want != got)
        {
            std::fprintf (stderr, "  %s: saved %g, set-up %g\n", id.toRawUTF8(), (double) got, (double) want);
            ++mismatches;
        }
    }

    // The preset and output checks return before the mismatch count is reported, but any
    // per-parameter differences have already been printed above.
    if (saved->currentPresetIndex.load() != expected->currentPresetIndex.load())
        return fail ("saved preset " + juce::String (saved->currentPresetIndex.load()));

    if (saved->getOutputKey() != expected->getOutputKey())
        return fail ("saved output \"" + saved->getOutputKey() + "\"");

    if (mismatches > 0)
        return fail (juce::String (mismatches) + " parameters differ from the set-up");

    std::printf ("saved state holds set-up %s (preset %d, output \"%s\")\n",
                 argv[2],
                 saved->currentPresetIndex.load(),
                 saved->getOutputKey().toRawUTF8());
    return 0;
}
