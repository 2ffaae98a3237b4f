#include "engine/PianoSampleBank.h"

#include <benchmark/benchmark.h>

// The piano bank's one-time decoding: every embedded recording into a fresh bank, as the first
// Piano selection does. Target: under 0.5 s.
static void pianoBankDecode (benchmark::State& state)
{
    double megabytes = 0.0;

    for (auto _ : state)
    {
        const auto bank = decodePianoSamples();
        size_t samples = 0;

        for (const auto& zone : bank)
            samples += (size_t) zone.audio.getNumSamples();

        megabytes = (double) (samples * sizeof (float)) / 1.0e6;
        benchmark::DoNotOptimize (bank.data());
    }

    state.counters["decodedMB"] = megabytes;
}

BENCHMARK (pianoBankDecode)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
