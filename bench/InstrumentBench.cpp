#include "engine/SynthEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Two long synthetic recordings stand in for the bank: playing one costs the same whatever it holds.
const std::vector<SampleZone>& benchPianoBank()
{
    static const auto bank = []
    {
        std::vector<SampleZone> zones (2);

        for (auto& zone : zones)
        {
            zone.note = 60;
            zone.hard = &zone == &zones.front();
            zone.sampleRate = 44100.0;
            zone.audio.setSize (1, 30 * 44100);

            for (int i = 0; i < zone.audio.getNumSamples(); ++i)
                zone.audio.setSample (0, i, 0.5f * (float) std::sin (i * 0.03));
        }

        return zones;
    }();

    return bank;
}

// 32 held voices of one sound at 48 kHz stereo in 512-sample blocks, delays and reverb included.
// The chord is struck again whenever a voice has fallen silent (a Piano recording has ended).
void renderThirtyTwoVoices (benchmark::State& state)
{
    const auto sound = (int) state.range (0);
    auto engine = std::make_unique<SynthEngine>();
    engine->prepare (sampleRate);
    engine->pianoBank = &benchPianoBank();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer chord, none;

    for (int i = 0; i < SynthEngine::numVoices; ++i)
        chord.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * i, (juce::uint8) 100), 0);

    // As in processBlock.
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        const auto restrike = ! engine->voices[SynthEngine::numVoices - 1].ampEnvelope.isActive();
        buffer.clear();
        engine->renderBlock (buffer, restrike ? chord : none, sound, 1.0f);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Seconds of audio rendered per second of processing: the real-time factor.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
    state.SetLabel (juce::StringArray { "Warm Pad", "Soft Saw", "Pure Sine", "Triangle", "Piano", "E-Piano", "Organ", "Strings", "Pluck", "Bells" }[sound].toStdString());
}
} // namespace

BENCHMARK (renderThirtyTwoVoices)->DenseRange (0, 9)->Unit (benchmark::kMicrosecond);
