/*
 * Tests the editor's ten preset buttons and an update check that outlives the editor window. Each
 * rig test stops the editor's timer and steps its refresh with rig.tick, so the countdown to the
 * preset snapshot and the check that drops the lit button run in a known order. presetValues uses
 * a separate processor as the reference for what a factory preset sets. The last test holds a fake
 * feed request open until the editor is gone, then releases it and waits for the message box.
 */
#include "editor/MainMenu.h"
#include "editor/PresetFiles.h"
#include "engine/FactoryPresets.h"
#include "services/UpdateCheck.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/ParameterSnapshot.h"
#include "tests/services/FakeDesktop.h"

namespace
{
using namespace editortest;

// Returns the index of the only toggled button, -1 when none is lit and -2 when two or more are.
// One equality check therefore proves both "lit" and "alone". For example, with buttons 3 and 8
// both on, lit becomes 3 and then -2.
int litButton (const OrvoAudioProcessorEditor& e)
{
    int lit = -1;
    for (size_t i = 0; i < e.presetButtons.size(); ++i)
        if (e.presetButtons[i]->getToggleState())
            lit = lit == -1 ? (int) i : -2; // -2: more than one
    return lit;
}

// A fresh processor gives the reference values, untouched by whatever the test has set on the
// rig's processor.
ParameterSnapshot presetValues (int index)
{
    auto reference = makeProcessor (vst3);
    applyFactoryPreset (reference->parameters, getFactoryPresets()[(size_t) index]);
    return snapshotParameters (*reference);
}

TEST (PresetButtons, AClickAppliesItsPresetRestartsTheSweepAndLightsItAlone)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    e.stopTimer(); // the refresh runs only when the test steps it
    ASSERT_EQ (e.presetButtons.size(), 10u);

    // Preset 8 is clicked twice in a row, to show that clicking the lit button applies the preset
    // again rather than turning it off.
    for (const auto index : { 3, 8, 8 })
    {
        // Changes since the last click are undone when the lit button is clicked again.
        setPlainValue (p, "transpose", 5.0f);
        setPlainValue (p, "morphPos", 60.0f);
        p.sweepResyncRequested = false;

        clickButton (*e.presetButtons[(size_t) index]);

        EXPECT_EQ (differingParameters (presetValues (index), snapshotParameters (p)), juce::StringArray()) << index;
        EXPECT_TRUE (p.sweepResyncRequested.load()) << index;
        EXPECT_EQ (p.currentPresetIndex.load(), index);
        EXPECT_EQ (litButton (e), index);
        // The click only starts the countdown of 4. The snapshot of the preset's values is taken
        // by later refreshes, so it is still empty here.
        EXPECT_EQ (e.snapshotCountdown, 4);
        EXPECT_TRUE (e.presetSnapshot.empty());
        // The button never toggles itself on a click; the editor sets its lit state. That is why
        // the second click on button 8 leaves it lit.
        EXPECT_FALSE (e.presetButtons[(size_t) index]->getClickingTogglesState());
    }
}

TEST (PresetButtons, LoadingAFileOfTheLitPresetKeepsItLitAndAnotherDropsIt)
{
    // One file holds factory preset 5, the button lit below; the other holds preset 6.
    juce::TemporaryFile samePreset (".orvo"), otherPreset (".orvo");
    {
        auto source = makeProcessor (vst3);
        applyFactoryPreset (source->parameters, getFactoryPresets()[5]);
        ASSERT_TRUE (writePresetFile (source->parameters, samePreset.getFile()));
        applyFactoryPreset (source->parameters, getFactoryPresets()[6]);
        ASSERT_TRUE (writePresetFile (source->parameters, otherPreset.getFile()));
    }

    EditorRig rig (vst3);
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    e.stopTimer(); // the refresh runs only when the test steps it

    clickButton (*e.presetButtons[5]);
    // Five refreshes run the countdown of 4 down, so the snapshot of preset 5's values exists
    // before any file is loaded.
    rig.tick (5);
    ASSERT_FALSE (e.presetSnapshot.empty());

    ASSERT_TRUE (readPresetFile (p.parameters, samePreset.getFile()));
    // The file's values equal the snapshot, so the refreshes keep button 5 lit and the index at 5.
    rig.tick (3);
    EXPECT_EQ (litButton (e), 5);
    EXPECT_EQ (p.currentPresetIndex.load(), 5);

    // Loading never sets the preset index itself: the next check finds the values moved away.
    ASSERT_TRUE (readPresetFile (p.parameters, otherPreset.getFile()));
    EXPECT_EQ (p.currentPresetIndex.load(), 5);
    // One refresh is enough to find the values moved away, which clears both the lit button and
    // currentPresetIndex to -1.
    rig.tick();
    EXPECT_EQ (litButton (e), -1);
    EXPECT_EQ (p.currentPresetIndex.load(), -1);
}

TEST (PresetButtons, AnUpdateCheckInFlightOutlivesTheWindowAndStillAnswers)
{
    FakeDesktop desktop;
    juce::WaitableEvent answer;
    // fetch waits in 5 ms slices until the event is signalled or cancel is called. It then answers
    // with version 0.5, for which an "Update Available" box is expected.
    getDesktopServices().createUpdateFeedRequest = [&answer]
    {
        struct HeldRequest : UpdateFeedRequest
        {
            explicit HeldRequest (juce::WaitableEvent& a) :
                released (a) {}
            std::string fetch (const juce::URL&) override
            {
                while (! cancelled && ! released.wait (5))
                {
                }
                return "{\"scale-vantor\": {\"version\": \"0.5\"}}";
            }
            void cancel() override { cancelled = true; }
            juce::WaitableEvent& released;
            // Atomic, because fetch blocks the thread it runs on, so cancel can only arrive from
            // another thread while fetch polls this flag.
            std::atomic<bool> cancelled { false };
        };
        return std::make_unique<HeldRequest> (answer);
    };

    {
        EditorRig rig (vst3);
        const auto menu = createMainMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Check for Updates...")
                it.getItem().action();
        // Exactly one check is running when the scope, and with it the rig's editor, ends.
        ASSERT_EQ (UpdateChecks::getInstance()->getNumRunning(), 1);
    } // the window closes while the request waits

    // The request is released only after the rig is destroyed, so its answer arrives with no
    // editor window left.
    answer.signal();
    // Up to 200 dispatch passes, stopping as soon as the fake desktop records a box.
    for (int i = 0; i < 200 && desktop.boxes.empty(); ++i)
        dispatchMessages();

    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes.front().options.getTitle(), "Update Available");
    UpdateChecks::deleteInstance();
}
} // namespace
