#include "bench/PaintLoop.h"
#include "editor/OrvoAudioProcessorEditor.h"
#include "tests/support/RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <juce_gui_basics/juce_gui_basics.h>

// The window in the standalone program with the transport running and notes sounding, painted
// as its peer paints it: the regions a refresh tick marks, scaled to the display's pixels.
//
// One family per question, each a table of cases (filter with --benchmark_filter=editorTick/ etc.):
//   editorTick/rate:R/length:L/sweep:S     - a tick at 920 x 738, timing modes 0 Sync, 1 Free, 2 Random
//   editorTickAtSize/width:W/random:M      - a tick at 736 x 692, 920 x 738 and 1840 x 1476
//   editorFullPaint/width:W/random:M       - the whole window at those sizes
//   editorTickAtScale/percent:P/random:M   - a tick at 920 x 738 on a display of scale P / 100

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// The window's sizes: the smallest, the first and the largest.
juce::Point<int> windowSize (int width)
{
    return width == 736 ? juce::Point<int> { 736, 692 } : width == 1840 ? juce::Point<int> { 1840, 1476 }
                                                                        : juce::Point<int> { 920, 738 };
}

struct RunningWindow
{
    RunningWindow (int rateMode, int lengthMode, bool sweep, juce::Point<int> size, float displayScale) :
        scale (displayScale)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<OrvoAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        set ("intervalMode", (float) rateMode);
        set ("lengthMode", (float) lengthMode);
        set ("autoSweep", sweep ? 1.0f : 0.0f);

        // Without the rate the generator has no clock and plays nothing.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        processor->transportRunning = true;

        editor = std::make_unique<OrvoAudioProcessorEditor> (*processor);
        editor->setSize (size.x, size.y);
        editor->setVisible (true);
        editor->setCachedComponentImage (recorder = new RepaintRecorder (*editor));

        image = bench::makeWindowImage (*editor, scale);
        play (100);
        editor->timerCallback();
        paintMarked();
    }

    ~RunningWindow()
    {
        editor.reset();
        processor->releaseResources();
    }

    void set (const juce::String& id, float plainValue)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // What a benchmark of a window that plays nothing would measure is not the window at work.
    bool isPlaying() const
    {
        return processor->noteHistoryCount.load() > 0;
    }

    void play (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
        }
    }

    void paintAll()
    {
        recorder->take();
        bench::paintLikePeer (*editor, image, juce::RectangleList<int> (editor->getLocalBounds()), scale);
    }

    void paintMarked()
    {
        bench::paintLikePeer (*editor, image, recorder->take(), scale);
    }

    // About one refresh period of audio (six blocks), then the tick and the paint it asks for.
    void tick (benchmark::State& state)
    {
        state.PauseTiming();
        play (6);
        state.ResumeTiming();

        editor->timerCallback();
        paintMarked();
        benchmark::ClobberMemory();
    }

    const float scale;
    std::unique_ptr<OrvoAudioProcessor> processor;
    std::unique_ptr<OrvoAudioProcessorEditor> editor;
    RepaintRecorder* recorder = nullptr; // owned by the editor
    juce::Image image;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

bool failsWhenSilent (benchmark::State& state, const RunningWindow& window)
{
    if (window.isPlaying())
        return false;

    state.SkipWithError ("the generator played nothing: the figures would not show the window at work");
    return true;
}

void runTicks (benchmark::State& state, RunningWindow& window)
{
    if (failsWhenSilent (state, window))
        return;

    for (auto _ : state)
        window.tick (state);
}

// Medians of 45 ticks, in thread CPU time (the machine may be shared).
void asTable (benchmark::internal::Benchmark* b)
{
    b->Unit (benchmark::kMillisecond)->Iterations (45)->Repetitions (3)->ReportAggregatesOnly (true)->ComputeStatistics ("max", [] (const std::vector<double>& v)
                                                                                                                         { return *std::max_element (v.begin(), v.end()); });
}
} // namespace

static void editorTick (benchmark::State& state)
{
    RunningWindow window ((int) state.range (0), (int) state.range (1), state.range (2) != 0, { 920, 738 }, 1.0f);
    runTicks (state, window);
}

static void editorTickAtSize (benchmark::State& state)
{
    const auto mode = state.range (1) != 0 ? 2 : 0;
    RunningWindow window (mode, mode, false, windowSize ((int) state.range (0)), 1.0f);
    runTicks (state, window);
}

static void editorFullPaint (benchmark::State& state)
{
    const auto mode = state.range (1) != 0 ? 2 : 0;
    RunningWindow window (mode, mode, false, windowSize ((int) state.range (0)), 1.0f);
    if (failsWhenSilent (state, window))
        return;

    window.paintAll();
    for (auto _ : state)
    {
        window.paintAll();
        benchmark::ClobberMemory();
    }
}

// The whole window at 920 x 738 without the kept panel and lights: what each paint would cost
// without them.
static void editorFullPaintUncached (benchmark::State& state)
{
    RunningWindow window (0, 0, false, { 920, 738 }, 1.0f);
    window.editor->setPaintCaching (false);
    if (failsWhenSilent (state, window))
        return;

    for (auto _ : state)
    {
        window.paintAll();
        benchmark::ClobberMemory();
    }
}

static void editorTickAtScale (benchmark::State& state)
{
    const auto mode = state.range (1) != 0 ? 2 : 0;
    RunningWindow window (mode, mode, false, { 920, 738 }, (float) state.range (0) / 100.0f);
    runTicks (state, window);
}

BENCHMARK (editorTick)->ArgNames ({ "rate", "length", "sweep" })->ArgsProduct ({ { 0, 1, 2 }, { 0, 1, 2 }, { 0, 1 } })->Apply (asTable);
BENCHMARK (editorTickAtSize)->ArgNames ({ "width", "random" })->ArgsProduct ({ { 736, 920, 1840 }, { 0, 1 } })->Apply (asTable);
BENCHMARK (editorFullPaint)->ArgNames ({ "width", "random" })->ArgsProduct ({ { 736, 920, 1840 }, { 0, 1 } })->Apply (asTable);
BENCHMARK (editorFullPaintUncached)->Unit (benchmark::kMillisecond);
BENCHMARK (editorTickAtScale)->ArgNames ({ "percent", "random" })->ArgsProduct ({ { 100, 125, 150, 200 }, { 0, 1 } })->Apply (asTable);
