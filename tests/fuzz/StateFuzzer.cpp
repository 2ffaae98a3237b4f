// libFuzzer target for long runs of setStateInformation outside CI; the seeded mutation tests in
// tests/engine run a bounded share of the same in every build. Each input is a state block; the
// processor must survive it and end with every parameter on a legal value of its range.

#include "engine/OrvoAudioProcessor.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& processor = fuzzedProcessor();
    processor.setStateInformation (data, (int) size);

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
