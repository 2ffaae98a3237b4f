#include "services/BrowserLaunch.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// How long the caller (the message thread) waits for a browser to start, in a host whose
// resident memory is the argument in MiB: a copy of the host would take longer the larger it is.
void BrowserStart (benchmark::State& state)
{
#if JUCE_LINUX
    std::vector<char> host ((size_t) state.range (0) << 20);
    std::memset (host.data(), 1, host.size());
    benchmark::DoNotOptimize (host.data());

    for (auto _ : state)
        if (! ui::startFirstAvailable ({ "/bin/true" }, "https://orvo-audio.example/apps/scale-vantor"))
            return state.SkipWithError ("nothing started");

    state.counters["budget_ms"] = 5;
#else
    state.SkipWithError ("Linux only");
#endif
}
} // namespace

BENCHMARK (BrowserStart)->Arg (64)->Arg (1024)->Unit (benchmark::kMillisecond);
