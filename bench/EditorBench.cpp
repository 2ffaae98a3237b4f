#include "editor/OrvoAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

// The window at 920 x 738 in the standalone program, transport running at preset 0 with notes
// sounding, painted into an ARGB image as its peer would paint it.

namespace
{
struct RunningWindow
{
    RunningWindow()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<OrvoAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->prepareToPlay (48000.0, 512);
        processor->transportRunning = true;
        editor = std::make_unique<OrvoAudioProcessorEditor> (*processor);
        play (100);
        editor->timerCallback();
    }

    ~RunningWindow()
    {
        editor.reset();
        processor->releaseResources();
    }

    // About one refresh period of audio.
    void play (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
        }
    }

    // What a tick marks for repainting, as its peer would collect it.
    juce::RectangleList<int> tickRegion() const
    {
        juce::RectangleList<int> region;
        for (const juce::Component* c : std::initializer_list<const juce::Component*> { &editor->keyboardA, &editor->keyboardB, &editor->restSelectorA, &editor->restSelectorB, &editor->morphBar, &editor->outputPanel })
            region.add (c->getBounds());

        region.add ({ 0, 0, editor->getWidth(), 60 });
        return region;
    }

    void paint (juce::Image& image, const juce::RectangleList<int>& region)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (region);
        editor->paintEntireComponent (g, true);
    }

    std::unique_ptr<OrvoAudioProcessor> processor;
    std::unique_ptr<OrvoAudioProcessorEditor> editor;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
};
} // namespace

// One full paint of the window, its kept panel already built.
static void editorFullPaint (benchmark::State& state)
{
    RunningWindow window;
    juce::Image image (juce::Image::ARGB, 920, 738, true);
    const juce::RectangleList<int> all (window.editor->getLocalBounds());
    window.paint (image, all);

    for (auto _ : state)
    {
        window.paint (image, all);
        benchmark::ClobberMemory();
    }
}

// The same without the kept panel and lights: what each paint would cost without them.
static void editorFullPaintUncached (benchmark::State& state)
{
    RunningWindow window;
    window.editor->setPaintCaching (false);
    juce::Image image (juce::Image::ARGB, 920, 738, true);
    const juce::RectangleList<int> all (window.editor->getLocalBounds());

    for (auto _ : state)
    {
        window.paint (image, all);
        benchmark::ClobberMemory();
    }
}

// One refresh tick and the paint of everything it marked, with the engine playing in between.
static void editorRefreshTick (benchmark::State& state)
{
    RunningWindow window;
    juce::Image image (juce::Image::ARGB, 920, 738, true);
    window.paint (image, juce::RectangleList<int> (window.editor->getLocalBounds()));

    for (auto _ : state)
    {
        state.PauseTiming();
        window.play (6);
        state.ResumeTiming();

        window.editor->timerCallback();
        window.paint (image, window.tickRegion());
        benchmark::ClobberMemory();
    }
}

BENCHMARK (editorFullPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (editorFullPaintUncached)->Unit (benchmark::kMillisecond);
BENCHMARK (editorRefreshTick)->Unit (benchmark::kMillisecond);
