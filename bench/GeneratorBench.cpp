/*
 * Measures how fast the plug-in's note generator runs on its own, against a fake play head that
 * always reports playing. runGenerator builds the processor with its internal instrument off and a
 * fixed random seed, and lets a set-up callback adjust parameters and tempo before preparing. It
 * then runs one processBlock per iteration, advancing the head by one block's worth of beats. It
 * reports the real-time factor and the average number of MIDI events per block. The three
 * benchmarks differ only in their set-up callback.
 */
#include "engine/FactoryPresets.h"
#include "engine/OrvoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        return info;
    }

    double bpm = 120.0;
    double ppq = 0.0;
};

void setPlain (OrvoAudioProcessor& processor, const char* identifier, float value)
{
    writePlainParameter (processor.parameters, identifier, value);
}

// The plug-in with the internal instrument off, so the generator alone runs. Reports how many
// times faster than real time one instance generates.
void runGenerator (benchmark::State& state, const std::function<void (OrvoAudioProcessor&, PlayingHead&)>& setUp)
{
    // The wrapper type is set only for this construction and reset right after, so processors
    // created later are not made as VST3.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<OrvoAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->internalOutputActive = false;
    processor->random.setSeed (1);

    PlayingHead head;
    // The set-up callback runs before prepareToPlay, so the parameters and tempo it sets are in
    // place before the first block.
    setUp (*processor, head);
    processor->setPlayHead (&head);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Reserving space here keeps the timed loop from growing the buffer as events arrive.
    midi.ensureSize (1 << 16);
    std::int64_t events = 0;

    for (auto _ : state)
    {
        midi.clear();
        processor->processBlock (buffer, midi);
        events += midi.getNumEvents();
        // One block is 512 samples; at 120 bpm and 48 kHz that is 512 * 2 / 48000 ≈ 0.0213 beats
        // (0.0533 at 300 bpm).
        head.ppq += blockSize * head.bpm / 60.0 / sampleRate;
        benchmark::DoNotOptimize (midi.data.getRawDataPointer());
    }

    processor->setPlayHead (nullptr);
    // As a rate counter this is divided by elapsed time: seconds of audio per second spent, e.g.
    // 1000 blocks make 10.67 s of audio.
    const auto seconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["x_realtime"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
    // The jmax keeps the average from dividing by zero when no iteration ran.
    state.counters["events_per_block"] = (double) events / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
}

void BM_GeneratorPresetZero (benchmark::State& state)
{
    runGenerator (state, [] (OrvoAudioProcessor&, PlayingHead&) {});
}

void BM_GeneratorDensest (benchmark::State& state)
{
    runGenerator (state, [] (OrvoAudioProcessor& processor, PlayingHead& head)
                  {
                      setPlain (processor, "intervalMode", 0.0f);
                      setPlain (processor, "intervalSync", 9.0f); // 1/128
                      setPlain (processor, "lengthMode", 2.0f); // Random
                      head.bpm = 300.0; });
}

void BM_GeneratorRunningSweep (benchmark::State& state)
{
    runGenerator (state, [] (OrvoAudioProcessor& processor, PlayingHead&)
                  {
                      setPlain (processor, "autoSweep", 1.0f);
                      setPlain (processor, "morphMode", 2.0f); // Bounce
                      setPlain (processor, "morphCurve", 2.0f); // S-Curve
                      setPlain (processor, "morphDurBars", 0.0f); });
}
} // namespace

BENCHMARK (BM_GeneratorPresetZero);
BENCHMARK (BM_GeneratorDensest);
BENCHMARK (BM_GeneratorRunningSweep);
