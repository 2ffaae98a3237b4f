#include "editor/MainLayout.h"
#include "tests/host/HostedPlugin.h"
#include "tests/support/FakePlayHead.h"
#include "tests/support/HostWindow.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

#ifdef ORVO_CLOSE_WINDOW
#include <unistd.h>
#endif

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

// Right after the host restored a state with FREEZE on (and a key and the morph changed), within
// the moments in which the values told at the first block could still come back from the host, the
// musician clicks FREEZE off, or factory preset 0, in the plug-in's own window: the click stands.
TEST (Vst3HostWindow, ClicksRightAfterARestoreStand)
{
#ifndef ORVO_CLOSE_WINDOW
    GTEST_SKIP() << "no X test helper";
#else
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    const auto layout = editor::computeMainLayout (920, 758, false, 10);

    struct Case
    {
        const char* name;
        juce::Point<int> at;
    };

    const Case cases[] {
        { "FREEZE", layout.freezeButton.getCentre() },
        { "factory preset 0", layout.presetButtons[0].getCentre() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        HostedPlugin plugin;
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        auto& instance = *plugin.instance;
        const auto freeze = indexNamed (instance, "Freeze");
        const auto key = indexNamed (instance, "A: Note 3");
        const auto morph = indexNamed (instance, "Morph Position");
        ASSERT_TRUE (freeze >= 0 && key >= 0 && morph >= 0);

        // A new instance's values: factory preset 0.
        juce::MemoryBlock fresh;
        instance.getStateInformation (fresh);
        const auto presetZero = parametersRestoredFrom (fresh);
        const auto restored = stateWith ({ { freeze, 1.0f }, { key, 1.0f - presetZero[(size_t) key] }, { morph, 0.5f } });

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        auto window = std::make_unique<HostWindow> (editor.get());
        runMessages (300);
        ASSERT_EQ (editor->getWidth(), 920);

        // The first block; the host hears the values of the new instance (factory preset 0).
        StoppedTransport transport (instance);
        transport.block();
        runMessages (500);

        instance.setStateInformation (restored.getData(), (int) restored.getSize());
        runMessages (100);
        ASSERT_EQ (instance.getParameters()[freeze]->getValue(), 1.0f);

        juce::ChildProcess click;
        ASSERT_TRUE (click.start (juce::StringArray { ORVO_CLOSE_WINDOW, "click", juce::String ((int) getpid()), juce::String (c.at.x), juce::String (c.at.y) }));
        ASSERT_TRUE (click.waitForProcessToFinish (10000));
        ASSERT_EQ (click.getExitCode(), 0u);
        runMessages (500);
        transport.block();

        juce::MemoryBlock saved;
        instance.getStateInformation (saved);
        const auto after = parametersRestoredFrom (saved);
        ASSERT_EQ (after.size(), presetZero.size());
        EXPECT_EQ (after[(size_t) freeze], 0.0f);

        if (c.at == layout.presetButtons[0].getCentre())
        {
            for (size_t i = 0; i < after.size(); ++i)
                EXPECT_EQ (after[i], presetZero[i]) << instance.getParameters()[(int) i]->getName (100);
        }

        runMessages (300);
        editor.reset();
        window.reset();
        runMessages (100);
    }
#endif
}
