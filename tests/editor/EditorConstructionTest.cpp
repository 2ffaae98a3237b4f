/*
 * Google Test cases that build the editor through EditorRig, either as the standalone program or
 * inside a host, and check what it shows and does. They cover its size and resize limits and which
 * controls each deliverable shows. They also cover button texts and the preset buttons, the Space
 * key, and how buttons and parameters drive each other. Each test makes its own rig, and the
 * checks that depend on asynchronous updates call dispatchMessages first.
 */
#include "engine/FactoryPresets.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/services/FakeDesktop.h"
#include "ui/HardwareLookAndFeel.h"

using namespace editortest;

// Heights differ by deliverable, while widths don't: the host editor opens 20 px taller (758
// against 738). In every case the maximum is twice the opening size (1840 = 2 × 920, 1476 = 2 ×
// 738, 1516 = 2 × 758), and the minimum width 736 is 0.8 × 920.
TEST (EditorConstruction, EachDeliverableGetsItsSizeLimitsAndControls)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        bool standalone;
        int height, minimumHeight, maximumHeight;
    };

    // An undefined wrapper type is expected to behave exactly like the standalone program, sizes
    // included.
    const Case cases[] = {
        { standalone, true, 738, 692, 1476 },
        { juce::AudioProcessor::wrapperType_Undefined, true, 738, 692, 1476 },
        { vst3, false, 758, 712, 1516 },
    };

    for (const auto& c : cases)
    {
        // Failures are labelled with the case's height, so a failing check can be traced back to
        // its row.
        SCOPED_TRACE (c.height);
        EditorRig rig (c.type);
        auto& e = *rig.editor;

        EXPECT_EQ (e.isStandalone, c.standalone);
        // The editor opens at the origin, and mainView must fill it exactly.
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 920, c.height));
        EXPECT_EQ (e.mainView.getBounds(), e.getLocalBounds());
        EXPECT_TRUE (e.isResizable());

        auto* limits = e.getConstrainer();
        ASSERT_NE (limits, nullptr);
        // Both width limits are the same for every case; only the height limits are taken from the
        // table.
        EXPECT_EQ (limits->getMinimumWidth(), 736);
        EXPECT_EQ (limits->getMaximumWidth(), 1840);
        EXPECT_EQ (limits->getMinimumHeight(), c.minimumHeight);
        EXPECT_EQ (limits->getMaximumHeight(), c.maximumHeight);

        // PLAY/STOP and the space bar in the standalone program; tempo source and help link in a host.
        EXPECT_EQ (e.transportButton.isVisible(), c.standalone);
        EXPECT_EQ (e.getWantsKeyboardFocus(), c.standalone);
        EXPECT_EQ (e.tempoSourceSelector.isVisible(), ! c.standalone);
        EXPECT_EQ (e.routingHelpLink.isVisible(), ! c.standalone);

        // The hardware look-and-feel is expected to be installed as the desktop default just by
        // building an editor.
        EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), &ui::getHardwareLookAndFeel());
        EXPECT_EQ (e.mainView.getParentComponent(), &e);
        EXPECT_EQ (e.keyboardA.getParentComponent(), &e.mainView);
        EXPECT_EQ (e.outputPanel.getParentComponent(), &e.mainView);
    }
}

TEST (EditorConstruction, ControlsCarryTheirTextsAndPresets)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;

    // The expected menu and auto-sweep texts are given as UTF-8 byte sequences, and they are
    // compared in full.
    EXPECT_EQ (e.menuButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x8b\xaf")));
    EXPECT_EQ (e.autoSweepButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("AUTO-SWEEP \xe2\x86\x92")));
    EXPECT_EQ (e.freezeButton.getButtonText(), "FREEZE");
    EXPECT_EQ (e.panicButton.getButtonText(), "PANIC");
    EXPECT_EQ (e.saveButton.getButtonText(), "Save");
    EXPECT_EQ (e.loadButton.getButtonText(), "Load");
    EXPECT_EQ (e.routingHelpLink.getButtonText(), "No sound? Routing Help");
    EXPECT_TRUE (OrvoAudioProcessorEditor::getTroubleshootingUrl ("scale-vantor").endsWith ("/apps/scale-vantor#troubleshooting"));
    EXPECT_EQ (e.routingHelpLink.getTooltip(), OrvoAudioProcessorEditor::getTroubleshootingUrl ("scale-vantor"));
    EXPECT_EQ (e.routingHelpLink.getURL().toString (true), OrvoAudioProcessorEditor::getTroubleshootingUrl ("scale-vantor"));
    {
        // The link opens through the desktop's launch, never the framework's shell command.
        FakeDesktop desktop;
        // The FakeDesktop only lives inside this block, so just this click's launch is recorded,
        // and exactly one address must be opened.
        clickButton (e.routingHelpLink);
        EXPECT_EQ (desktop.opened, std::vector<juce::String> { OrvoAudioProcessorEditor::getTroubleshootingUrl ("scale-vantor") });
    }
    // The root selector is expected to hold twelve items, the first being C.
    EXPECT_EQ (e.rootSelectorA.getNumItems(), 12);
    EXPECT_EQ (e.rootSelectorA.getItemText (0), "C");

    // There must be one button per factory preset, in the same order, each carrying the preset's
    // UTF-8 name.
    const auto& presets = getFactoryPresets();
    ASSERT_EQ (e.presetButtons.size(), presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (e.presetButtons[i]->getButtonText(), juce::String::fromUTF8 (presets[i].name));
        // Only the current preset (0 for a new instance) is on; clicking never toggles them.
        EXPECT_EQ (e.presetButtons[i]->getToggleState(), i == 0);
        EXPECT_FALSE (e.presetButtons[i]->getClickingTogglesState());
    }
}

TEST (EditorConstruction, TransportButtonShowsTheTransportAtOpening)
{
    // The transport button's state is read only once, when the editor is built, so it must match
    // whatever the processor is doing at that moment.
    EditorRig stopped (standalone);
    EXPECT_FALSE (stopped.editor->transportButton.getToggleState());

    // A demonstration set-up starts the transport before the window opens.
    EditorRig posed (standalone, [] (OrvoAudioProcessor& p)
                     { p.applyPose ("vantor-02"); });
    EXPECT_TRUE (posed.processor->transportRunning.load());
    EXPECT_TRUE (posed.editor->transportButton.getToggleState());
}

TEST (EditorConstruction, SpaceIsPlayStopOnlyInTheStandaloneProgramAndOnlyBare)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        juce::ModifierKeys modifiers;
        bool handled;
    };

    // Only a bare Space in the standalone program is handled, and Shift, Ctrl or Alt make it
    // unhandled. In a host Space is not taken at all, and an unhandled press must leave the
    // transport stopped.
    const Case cases[] = {
        { standalone, {}, true },
        { standalone, juce::ModifierKeys::shiftModifier, false },
        { standalone, juce::ModifierKeys::ctrlModifier, false },
        { standalone, juce::ModifierKeys::altModifier, false },
        { vst3, {}, false },
    };

    for (const auto& c : cases)
    {
        EditorRig rig (c.type);
        EXPECT_EQ (rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, c.modifiers, ' ')), c.handled);
        // The press reaches the processor and the button only after queued messages are delivered.
        dispatchMessages();
        EXPECT_EQ (rig.processor->transportRunning.load(), c.handled);
        EXPECT_EQ (rig.editor->transportButton.getToggleState(), c.handled);

        // Other keys are never taken.
        EXPECT_FALSE (rig.editor->keyPressed (juce::KeyPress ('p')));
    }

    // A second Space stops again.
    EditorRig rig (standalone);
    rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    dispatchMessages();
    rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    dispatchMessages();
    EXPECT_FALSE (rig.processor->transportRunning.load());
}

TEST (EditorConstruction, ButtonsDriveTheEngine)
{
    EditorRig rig (standalone);
    auto& e = *rig.editor;
    auto& p = *rig.processor;

    clickButton (e.panicButton);
    EXPECT_TRUE (p.panicRequested.load());

    clickButton (e.transportButton);
    EXPECT_TRUE (p.transportRunning.load());
    EXPECT_TRUE (e.transportButton.getToggleState());
    clickButton (e.transportButton);
    EXPECT_FALSE (p.transportRunning.load());

    clickButton (e.freezeButton);
    // Each click flips freeze between plain 1 and 0, while one click on auto-sweep sets it to 1.
    EXPECT_EQ (getPlainValue (p, "freeze"), 1.0f);
    clickButton (e.freezeButton);
    EXPECT_EQ (getPlainValue (p, "freeze"), 0.0f);

    clickButton (e.autoSweepButton);
    EXPECT_EQ (getPlainValue (p, "autoSweep"), 1.0f);

    // And the parameters drive the buttons.
    setPlainValue (p, "freeze", 1.0f);
    // A parameter change reaches the button only after messages are dispatched.
    dispatchMessages();
    EXPECT_TRUE (e.freezeButton.getToggleState());
}

TEST (EditorConstruction, PresetButtonAppliesItsPresetAndLightsAlone)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;
    auto& p = *rig.processor;

    // The reference processor gets preset 3 applied directly, and its normalised values are what
    // the click must reproduce.
    auto reference = makeProcessor (vst3);
    applyFactoryPreset (reference->parameters, getFactoryPresets()[3]);

    // morphPos is moved and the resync flag cleared first, so the click must overwrite the one and
    // set the other for the checks to pass.
    setPlainValue (p, "morphPos", 60.0f);
    p.sweepResyncRequested = false;
    clickButton (*e.presetButtons[3]);

    // Parameters are compared by index and as normalised values; the streamed index names the
    // parameter that differs.
    for (int i = 0; i < p.getParameters().size(); ++i)
        EXPECT_EQ (p.getParameters()[i]->getValue(), reference->getParameters()[i]->getValue()) << i;

    EXPECT_EQ (p.currentPresetIndex.load(), 3);
    EXPECT_TRUE (p.sweepResyncRequested.load());
    EXPECT_EQ (e.shownPreset, 3);
    // After the click the editor must show preset 3 and have a snapshot countdown of exactly 4.
    EXPECT_EQ (e.snapshotCountdown, 4);
    for (size_t i = 0; i < e.presetButtons.size(); ++i)
        EXPECT_EQ (e.presetButtons[i]->getToggleState(), i == 3) << i;
}
