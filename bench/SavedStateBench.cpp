#include "editor/PresetFiles.h"
#include "engine/OrvoAudioProcessor.h"
#include "engine/PianoSampleBank.h"
#include "engine/SavedState.h"
#include "tests/support/HostileXml.h"
#include "tests/support/PianoState.h"

#include <benchmark/benchmark.h>

#include <memory>

// The worst texts the bounds still accept: every bound reached at once (depth, elements,
// attributes, the longest value, the size), the rest of the size filled with one kind of markup;
// and a root carrying every attribute allowed. Loaded as a plug-in state (within 50 ms) and as a
// preset file (within 200 ms), and the state saved after such a load.

namespace
{
std::unique_ptr<OrvoAudioProcessor> makePlugin()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<OrvoAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

juce::String ownStateText (OrvoAudioProcessor& processor)
{
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    return juce::String::fromUTF8 (static_cast<const char*> (own.getData()) + 8, (int) own.getSize() - 9);
}

// The product's text with its root carrying every attribute left, their values sharing the size.
juce::String rootWithEveryAttribute (const juce::String& text, const StateTextBounds& bounds, size_t totalBytes)
{
    int elements = 0, attributes = 0;
    hostileXml::count (text, elements, attributes);
    const auto extra = bounds.maxAttributes - attributes;
    const auto valueBytes = juce::jmin (bounds.maxValueBytes, (totalBytes - (size_t) text.getNumBytesAsUTF8()) / (size_t) extra - 10);
    const auto value = juce::String::repeatedString ("v", (int) valueBytes);

    juce::MemoryOutputStream out;
    out << "<OrvoState";

    for (int i = 0; i < extra; ++i)
        out << " a" << juce::String::toHexString (i) << "=\"" << value << "\"";

    return text.replaceFirstOccurrenceOf ("<OrvoState", out.toString());
}

juce::String worstText (OrvoAudioProcessor& processor, const juce::String& shape, bool asPreset)
{
    const auto own = asPreset ? createPresetText (processor.parameters) : ownStateText (processor);
    const auto& bounds = asPreset ? presetTextBounds : stateTextBounds;
    const auto size = asPreset ? (size_t) maxPresetFileBytes : stateTextBounds.maxBytes;

    if (shape == "rootAttributes")
        return rootWithEveryAttribute (own, bounds, size);

    const juce::String filler = shape == "cdata"          ? "<![CDATA[]]>"
                                : shape == "instructions" ? "<?a?>"
                                : shape == "comments"     ? "<!---->"
                                : shape == "references"   ? "&#x10FFFF;"
                                : shape == "text"         ? "x<?a?>"
                                                          : "";
    return hostileXml::atTheBounds (own, bounds, size, filler);
}

void StateLoadAtTheBounds (benchmark::State& state, const char* shape)
{
    auto processor = makePlugin();
    const auto text = worstText (*processor, shape, false);
    const auto block = hostileXml::stateBlock (text);

    // A text that is not accepted would measure nothing.
    if (text.isEmpty() || ! readStateTree (block.getData(), (int) block.getSize(), processor->parameters).isValid())
        return state.SkipWithError ("the text is not accepted");

    for (auto _ : state)
        processor->setStateInformation (block.getData(), (int) block.getSize());

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
    state.counters["budget_ms"] = 50;
}

// A state that chose the Piano, loaded on the message thread of the standalone program before the
// bank is decoded: the load starts the decoding and returns (within 50 ms). The bank is decoded
// once per process, so this is one load, measured only in a process that has not decoded it yet
// (run it alone with --benchmark_filter).
void PianoStateLoadBeforeTheBank (benchmark::State& state)
{
    if (isPianoBankLoaded())
        return state.SkipWithError ("the piano bank is decoded already");

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<OrvoAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    const auto block = pianoStateBlock (*processor);

    for (auto _ : state)
        processor->setStateInformation (block.getData(), (int) block.getSize());

    state.counters["budget_ms"] = 50;
}

void StateSaveAfterLoadAtTheBounds (benchmark::State& state)
{
    auto processor = makePlugin();
    const auto block = hostileXml::stateBlock (worstText (*processor, "comment", false));
    processor->setStateInformation (block.getData(), (int) block.getSize());
    juce::MemoryBlock saved;

    for (auto _ : state)
        processor->getStateInformation (saved);
}

void PresetLoadAtTheBounds (benchmark::State& state, const char* shape)
{
    auto processor = makePlugin();
    const auto text = worstText (*processor, shape, true);
    const juce::TemporaryFile file (".orvo");
    file.getFile().replaceWithText (text, false, false, nullptr);

    if (text.isEmpty() || ! readPresetFile (processor->parameters, file.getFile()))
        return state.SkipWithError ("the file is not accepted");

    for (auto _ : state)
        benchmark::DoNotOptimize (readPresetFile (processor->parameters, file.getFile()));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    state.counters["budget_ms"] = 200;
}
} // namespace

BENCHMARK_CAPTURE (StateLoadAtTheBounds, comment, "comment")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (StateLoadAtTheBounds, cdata, "cdata")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (StateLoadAtTheBounds, instructions, "instructions")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (StateLoadAtTheBounds, comments, "comments")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (StateLoadAtTheBounds, references, "references")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (StateLoadAtTheBounds, text, "text")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (StateLoadAtTheBounds, rootAttributes, "rootAttributes")->Unit (benchmark::kMillisecond);
BENCHMARK (StateSaveAfterLoadAtTheBounds)->Unit (benchmark::kMillisecond);
BENCHMARK (PianoStateLoadBeforeTheBank)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (PresetLoadAtTheBounds, comment, "comment")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (PresetLoadAtTheBounds, cdata, "cdata")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (PresetLoadAtTheBounds, instructions, "instructions")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (PresetLoadAtTheBounds, comments, "comments")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (PresetLoadAtTheBounds, references, "references")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (PresetLoadAtTheBounds, text, "text")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (PresetLoadAtTheBounds, rootAttributes, "rootAttributes")->Unit (benchmark::kMillisecond);
