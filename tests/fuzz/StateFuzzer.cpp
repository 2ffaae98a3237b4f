// libFuzzer target for long runs of the state and preset loaders outside CI; the seeded tests in
// tests/engine and tests/editor run a bounded share of the same in every build. The first byte of
// an input chooses: the rest as a state block, the rest as a preset file's bytes, or a structured
// hostile document grown from the rest (as the seed) and loaded as a state or as a preset. The
// processor must survive it and end with every parameter on a legal value of its range and a
// controller number of 0..127 or none. Run with -timeout, so that a hang counts as a failure.

#include "editor/PresetFiles.h"
#include "engine/OrvoAudioProcessor.h"
#include "engine/SavedState.h"
#include "tests/support/XmlFuzzInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// Made on the first input and never destroyed: at exit the framework's own statics go first.
OrvoAudioProcessor& fuzzedProcessor()
{
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = [&]
    {
        juce::ignoreUnused (initialiser);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        return new OrvoAudioProcessor();
    }();

    return *processor;
}

std::vector<juce::String> parameterIds (OrvoAudioProcessor& processor)
{
    std::vector<juce::String> ids;

    if (processor.morphCC.load() < -1 || processor.morphCC.load() > 127)
        std::abort();

    for (auto* parameter : processor.getParameters())
        ids.push_back (dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID);

    return ids;
}

void loadState (OrvoAudioProcessor& processor, const std::string& text)
{
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) text.size());
    block.write (text.data(), text.size());
    block.writeByte (0);
    processor.setStateInformation (block.getData(), (int) block.getDataSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& processor = fuzzedProcessor();
    const auto mode = data[0] % 4;
    const juce::MemoryBlock rest (data + 1, size - 1);

    if (mode == 0)
    {
        processor.setStateInformation (rest.getData(), (int) rest.getSize());
    }
    else if (mode == 1)
    {
        loadPresetBytes (processor.parameters, rest);
    }
    else
    {
        std::uint64_t seed = 14695981039346656037ull; // FNV-1a over the input

        for (std::size_t i = 1; i < size; ++i)
            seed = (seed ^ data[i]) * 1099511628211ull;

        juce::Random random ((juce::int64) seed);
        XmlFuzzInput input (random, parameterIds (processor), mode == 2 ? stateTextBounds : presetTextBounds);
        const auto text = input.document();

        if (mode == 2)
            loadState (processor, text);
        else
            loadPresetBytes (processor.parameters, juce::MemoryBlock (text.data(), text.size()));
    }

    if (processor.morphCC.load() < -1 || processor.morphCC.load() > 127)
        std::abort();

    for (auto* parameter : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto value = processor.parameters.getRawParameterValue (ranged.paramID)->load();
        const auto& range = ranged.getNormalisableRange();

        if (! std::isfinite (value) || value < range.start || value > range.end)
            std::abort();
    }

    return 0;
}
