#include "editor/PresetFiles.h"
#include "engine/OrvoAudioProcessor.h"
#include "engine/SavedState.h"
#include "tests/support/HostileXml.h"

#include <benchmark/benchmark.h>

#include <memory>

// The worst texts the bounds still accept: every bound reached at once (depth, elements,
// attributes, the copies of references in a value, the size). Loading, and saving what was loaded,
// must stay within a few milliseconds.

namespace
{
std::unique_ptr<OrvoAudioProcessor> makePlugin()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<OrvoAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

juce::MemoryBlock stateAtTheBounds (OrvoAudioProcessor& processor)
{
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (own.getData()) + 8, (int) own.getSize() - 9);
    return hostileXml::stateBlock (hostileXml::atTheBounds (text, stateXmlBounds, stateXmlBounds.maxBytes));
}

void StateLoadAtTheBounds (benchmark::State& state)
{
    auto processor = makePlugin();
    const auto block = stateAtTheBounds (*processor);

    for (auto _ : state)
        processor->setStateInformation (block.getData(), (int) block.getSize());

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}

void StateSaveAfterLoadAtTheBounds (benchmark::State& state)
{
    auto processor = makePlugin();
    const auto block = stateAtTheBounds (*processor);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    juce::MemoryBlock saved;

    for (auto _ : state)
        processor->getStateInformation (saved);
}

void PresetLoadAtTheBounds (benchmark::State& state)
{
    auto processor = makePlugin();
    const auto text = hostileXml::atTheBounds (createPresetText (processor->parameters), presetXmlBounds, (size_t) maxPresetFileBytes);
    const juce::TemporaryFile file (".orvo");
    file.getFile().replaceWithText (text, false, false, nullptr);

    for (auto _ : state)
        benchmark::DoNotOptimize (readPresetFile (processor->parameters, file.getFile()));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}
} // namespace

BENCHMARK (StateLoadAtTheBounds)->Unit (benchmark::kMillisecond);
BENCHMARK (StateSaveAfterLoadAtTheBounds)->Unit (benchmark::kMillisecond);
BENCHMARK (PresetLoadAtTheBounds)->Unit (benchmark::kMillisecond);
