#include "engine/OrvoAudioProcessor.h"

// The engine's programs (tests, tools, benchmarks) stay free of the product's window: they get the
// framework's generic parameter editor. The plug-in links editor/entry instead.
juce::AudioProcessorEditor* OrvoAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
