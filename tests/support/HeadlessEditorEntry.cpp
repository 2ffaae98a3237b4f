#include "engine/OrvoAudioProcessor.h"

// The engine's and the kit's programs (tests, checkers, the fuzzer) stay free of the product's
// window: they get the framework's generic parameter editor. The plug-in, the editor's tests and
// the benchmarks link editor/entry instead.
juce::AudioProcessorEditor* OrvoAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
