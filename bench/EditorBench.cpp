#include "bench/PaintLoop.h"
#include "editor/OrvoAudioProcessorEditor.h"
#include "tests/support/RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

// The window in the standalone program with the transport running and notes sounding, painted
// as its peer paints it: the regions a refresh tick marks, scaled to the display's pixels.
//
// One family per question, each a table of cases (filter with --benchmark_filter=editorTick/ etc.):
//   editorTick/rate:R/length:L/sweep:S     - a tick at 920 x 738, timing modes 0 Sync, 1 Free, 2 Random
//   editorTickAtSize/width:W/random:M      - a tick at 736 x 692, 920 x 738 and 1840 x 1476
//   editorFullPaint/width:W/random:M       - the whole window at those sizes
//   editorTickAtScale/percent:P/random:M   - a tick at 920 x 738 on a display of scale P / 100
//   editorAutomated/host:H/random:M        - a tick at 920 x 738 while the host automates it (below)
//   editorAutomatedAtSize/host:H/width:W   - the same at 736 x 692 and 1840 x 1476
//   editorAutomatedAtScale/host:H/percent:P - the same on a display of scale P / 100
//   editorAutomatedPeriod/host:H           - a tick at 920 x 738 and the three animation frames
//                                            (16 ms apart) that follow it before the next one
//
// The host's automation (H), set before every block from the thread that plays them, as a host's
// audio thread sets it: 0 Morph Position along a sine; 1 six knobs along sines (A: Velocity
// Min/Max, Interval (Free), Length (Free), Transpose, Synth Volume); 2 the 12 note keys of scale A
// all toggled once per tick; 3 all 64 parameters set at random.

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

enum class Automation
{
    none = -1,
    morph,
    sixKnobs,
    scaleKeys,
    allRandom
};

// What the host writes before one block: the block's number counts from the start.
std::function<void (OrvoAudioProcessor&, long block)> automationOf (Automation automation)
{
    const auto sine = [] (long block, double periodSeconds, double phase)
    {
        const auto t = (double) block * blockSize / sampleRate;
        return (float) (0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * (t / periodSeconds + phase)));
    };
    const auto set = [] (OrvoAudioProcessor& p, const juce::String& id, float normalised)
    { p.parameters.getParameter (id)->setValueNotifyingHost (normalised); };

    switch (automation)
    {
        case Automation::morph:
            return [=] (OrvoAudioProcessor& p, long block)
            { set (p, "morphPos", sine (block, 4.0, 0.0)); };
        case Automation::sixKnobs:
            return [=] (OrvoAudioProcessor& p, long block)
            {
                const char* ids[] = { "aVelMin", "aVelMax", "intervalFree", "lengthFree", "transpose", "synthVol" };
                for (int i = 0; i < 6; ++i)
                    set (p, ids[i], sine (block, 3.0 + 0.5 * i, i / 6.0));
            };
        case Automation::scaleKeys:
            return [=] (OrvoAudioProcessor& p, long block)
            {
                if (block % 6 != 0)
                    return;
                for (int i = 0; i < 12; ++i)
                {
                    auto* key = p.parameters.getParameter ("aNote" + juce::String (i));
                    key->setValueNotifyingHost (key->getValue() > 0.5f ? 0.0f : 1.0f);
                }
            };
        case Automation::allRandom:
            return [random = juce::Random (26)] (OrvoAudioProcessor& p, long) mutable
            {
                for (auto* parameter : p.getParameters())
                    parameter->setValueNotifyingHost (random.nextFloat());
            };
        case Automation::none:
            break;
    }

    return {};
}

struct RunningWindow
{
    RunningWindow (int rateMode, int lengthMode, bool sweep, juce::Point<int> size, float displayScale, Automation automation = Automation::none) :
        scale (displayScale),
        host (automationOf (automation))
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

    // The blocks run on a thread of their own, as the host's audio thread runs them, with the
    // host's changes before each.
    void play (int blocks)
    {
        std::thread audio ([this, blocks]
                           {
            for (int i = 0; i < blocks; ++i, ++blocksPlayed)
            {
                if (host)
                    host (*processor, blocksPlayed);
                buffer.clear();
                midi.clear();
                processor->processBlock (buffer, midi);
            } });
        audio.join();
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

    // One animation frame: every fade that runs moves a step, and what they marked is painted.
    void frame()
    {
        const auto step = [] (juce::Timer& t)
        {
            if (t.isTimerRunning())
                t.timerCallback();
        };

        step (editor->dimAnimator);
        std::function<void (juce::Component&)> stepWithin = [&] (juce::Component& c)
        {
            if (auto* selector = dynamic_cast<ui::SegmentedSelector*> (&c))
                step (selector->animator);
            else if (auto* curves = dynamic_cast<ui::CurveSelector*> (&c))
                step (curves->animator);
            else if (auto* button = dynamic_cast<ui::AnimatedButton*> (&c))
                step (*button);

            for (auto* child : c.getChildren())
                stepWithin (*child);
        };
        stepWithin (*editor);
        paintMarked();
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
    const std::function<void (OrvoAudioProcessor&, long)> host;
    long blocksPlayed = 0;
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

// A tick while the host automates the window: whatever the host changed since the last tick is
// shown and painted once.
static void editorAutomated (benchmark::State& state)
{
    const auto mode = state.range (1) != 0 ? 2 : 0;
    RunningWindow window (mode, mode, false, { 920, 738 }, 1.0f, (Automation) state.range (0));
    runTicks (state, window);
}

static void editorAutomatedAtSize (benchmark::State& state)
{
    RunningWindow window (0, 0, false, windowSize ((int) state.range (1)), 1.0f, (Automation) state.range (0));
    runTicks (state, window);
}

static void editorAutomatedAtScale (benchmark::State& state)
{
    RunningWindow window (0, 0, false, { 920, 738 }, (float) state.range (1) / 100.0f, (Automation) state.range (0));
    runTicks (state, window);
}

// A whole refresh period while the host automates the window: its tick, then the fades it
// started, frame by frame.
static void editorAutomatedPeriod (benchmark::State& state)
{
    RunningWindow window (0, 0, false, { 920, 738 }, 1.0f, (Automation) state.range (0));
    if (failsWhenSilent (state, window))
        return;

    for (auto _ : state)
    {
        window.tick (state);
        for (int i = 0; i < 3; ++i)
            window.frame();
        benchmark::ClobberMemory();
    }
}

BENCHMARK (editorAutomated)->ArgNames ({ "host", "random" })->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->Apply (asTable);
BENCHMARK (editorAutomatedAtSize)->ArgNames ({ "host", "width" })->ArgsProduct ({ { 0, 1, 2, 3 }, { 736, 1840 } })->Apply (asTable);
BENCHMARK (editorAutomatedAtScale)->ArgNames ({ "host", "percent" })->ArgsProduct ({ { 0, 1, 2, 3 }, { 125, 150, 200 } })->Apply (asTable);
BENCHMARK (editorAutomatedPeriod)->ArgNames ({ "host" })->DenseRange (0, 3)->Apply (asTable);
