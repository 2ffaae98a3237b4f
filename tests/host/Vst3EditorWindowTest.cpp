#include "tests/support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

// The plug-in's window as a host shows it: in a real window on an X display (run under Xvfb by
// tests/host/with-display.sh; skipped where there is no display), opened, resized to its limits,
// closed and opened again while the audio thread plays.

namespace
{
bool hasDisplay()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    return display.isNotEmpty() && display != ":none";
}

void runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The host's window around the plug-in's view.
struct HostWindow : juce::DocumentWindow
{
    explicit HostWindow (juce::AudioProcessorEditor* editor) :
        juce::DocumentWindow ("host", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (editor, true);
        setVisible (true);
    }
};
} // namespace

TEST (Vst3HostWindow, OpensResizesClosesAndReopensWhileAudioRuns)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ORVO_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    FakePlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (48000.0, 512);

    std::atomic<bool> running { true };
    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (running)
        {
            buffer.clear();
            midi.clear();
            instance->processBlock (buffer, midi);
            *playHead.ppq += 512.0 * 120.0 / 60.0 / 48000.0;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        } });

    struct Request
    {
        int askedWidth, askedHeight, width, height;
    };

    // Within its limits a size is taken as asked; beyond them the plug-in keeps to the limits.
    const Request requests[] = {
        { 736, 712, 736, 712 },
        { 1840, 1516, 1840, 1516 },
        { 500, 400, 736, 712 },
        { 2400, 2000, 1840, 1516 },
    };

    for (int opening = 0; opening < 3; ++opening)
    {
        SCOPED_TRACE (opening);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        auto window = std::make_unique<HostWindow> (editor.get());
        runMessages (300);
        EXPECT_EQ (editor->getWidth(), 920);
        EXPECT_EQ (editor->getHeight(), 758);
        EXPECT_TRUE (editor->isShowing());

        for (const auto& r : requests)
        {
            editor->setSize (r.askedWidth, r.askedHeight);
            runMessages (150);
            EXPECT_EQ (editor->getWidth(), r.width);
            EXPECT_EQ (editor->getHeight(), r.height);
        }

        // JUCE 7's XEmbed host posts callbacks that must not outlive the view: let them run first,
        // then close the view before its window, as hosts do.
        runMessages (300);
        editor.reset();
        window.reset();
        runMessages (100);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }

    running = false;
    audio.join();
    instance->releaseResources();
}
