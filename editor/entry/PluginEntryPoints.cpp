#include "editor/OrvoAudioProcessorEditor.h"

// The two entry points that tie the engine to its window. Compiled only into the deliverables (and
// into the programs that test or measure the window), so that the engine library stays headless.
juce::AudioProcessorEditor* OrvoAudioProcessor::createEditor()
{
    return new OrvoAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvoAudioProcessor();
}
