/*
 * Checks that the editor puts every control where editor::computeMainLayout says for a window size
 * and wrapper type. expectControlsAt walks the editor's stored areas, child bounds, scale
 * sections, preset buttons and value labels and compares each with the computed layout. One test
 * pins a few worked sizes to rectangles known by hand and then checks the rest against the layout.
 * The other resizes one editor up, below its floor and back, and checks that each resize lays out
 * the whole window again.
 */
#include "editor/MainLayout.h"
#include "tests/editor/EditorTestSupport.h"

using namespace editortest;
using Rect = juce::Rectangle<int>;

namespace
{
// Every control of the window where the layout puts it, at the window's current size.
void expectControlsAt (OrvoAudioProcessorEditor& e, const editor::MainLayout& l)
{
    EXPECT_EQ (e.presetsArea, l.presetsArea);
    EXPECT_EQ (e.scaleSectionA, l.scaleSectionA);
    EXPECT_EQ (e.scaleSectionB, l.scaleSectionB);
    EXPECT_EQ (e.timingArea, l.timingArea);
    EXPECT_EQ (e.morphArea, l.morphArea);
    EXPECT_EQ (e.outputArea, l.outputArea);
    EXPECT_EQ (e.intervalRowY, l.intervalRowY);
    EXPECT_EQ (e.lengthRowY, l.lengthRowY);

    EXPECT_EQ (e.freezeButton.getBounds(), l.freezeButton);
    EXPECT_EQ (e.menuButton.getBounds(), l.menuButton);
    EXPECT_EQ (e.panicButton.getBounds(), l.panicButton);
    EXPECT_EQ (e.tempoSlider.getBounds(), l.tempoSlider);
    // Standalone puts the transport button in this slot and the plugin puts the tempo source
    // selector there, so only the one the wrapper shows is compared.
    EXPECT_EQ ((e.isStandalone ? (juce::Component&) e.transportButton : e.tempoSourceSelector).getBounds(),
               e.isStandalone ? l.transportButton : l.tempoSourceSelector);

    // The index picks the A or B components and the block of four range knobs, so scale B's knobs
    // are rangeKnobs 4 to 7.
    const std::pair<const editor::ScaleSectionLayout*, int> scales[] = { { &l.scaleA, 0 }, { &l.scaleB, 1 } };
    for (const auto& [s, index] : scales)
    {
        EXPECT_EQ ((index == 0 ? (juce::Component&) e.keyboardA : e.keyboardB).getBounds(), s->keyboard);
        EXPECT_EQ ((index == 0 ? (juce::Component&) e.restSelectorA : e.restSelectorB).getBounds(), s->rests);
        EXPECT_EQ ((index == 0 ? e.rootSelectorA : e.rootSelectorB).getBounds(), s->root);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (e.rangeKnobs[(size_t) index * 4 + k].getBounds(), s->knobs[k]);
    }

    EXPECT_EQ (e.intervalModeSelector.getBounds(), l.intervalModeSelector);
    EXPECT_EQ (e.lengthModeSelector.getBounds(), l.lengthModeSelector);
    // A row's sync and free knobs share one rectangle, and so do the sweep's bar and time knobs
    // below.
    EXPECT_EQ (e.intervalSyncKnob.getBounds(), l.intervalKnob);
    EXPECT_EQ (e.intervalFreeKnob.getBounds(), l.intervalKnob);
    EXPECT_EQ (e.lengthSyncKnob.getBounds(), l.lengthKnob);
    EXPECT_EQ (e.lengthFreeKnob.getBounds(), l.lengthKnob);
    EXPECT_EQ (e.morphBar.getBounds(), l.morphBar);
    EXPECT_EQ (e.autoSweepButton.getBounds(), l.autoSweepButton);
    EXPECT_EQ (e.sweepDurationModeSelector.getBounds(), l.sweepDurationModeSelector);
    EXPECT_EQ (e.sweepBarsKnob.getBounds(), l.sweepKnob);
    EXPECT_EQ (e.sweepTimeKnob.getBounds(), l.sweepKnob);
    EXPECT_EQ (e.morphModeSelector.getBounds(), l.morphModeSelector);
    EXPECT_EQ (e.curveSelector.getBounds(), l.curveSelector);
    // Visibility is part of the layout, so a control the layout hides must also be hidden in the
    // editor.
    EXPECT_EQ (e.curveSelector.isVisible(), l.curveSelectorVisible);
    EXPECT_EQ (e.outputPanel.getBounds(), l.outputPanel);
    EXPECT_EQ (e.saveButton.getBounds(), l.saveButton);
    EXPECT_EQ (e.loadButton.getBounds(), l.loadButton);
    EXPECT_EQ (e.routingHelpLink.getBounds(), l.routingHelpLink);

    ASSERT_EQ (e.presetButtons.size(), l.presetButtons.size());
    for (size_t i = 0; i < l.presetButtons.size(); ++i)
        EXPECT_EQ (e.presetButtons[i]->getBounds(), l.presetButtons[i]);

    // Each value label's place comes from its slider's bounds and its own yOffset, so a moved knob
    // must carry its label with it.
    for (const auto& v : e.valueLabels)
        EXPECT_EQ (v.label->getBounds(), editor::valueLabelBounds (v.slider->getBounds(), v.yOffset));
}
} // namespace

TEST (EditorLayout, WindowFollowsTheWorkedSizes)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        int width, height;
        Rect scaleA, timing, output;
        bool curveShown;
    };

    // At 920 wide the plugin window is 20 taller than standalone. Scale A gains 8 (264 to 272),
    // timing starts 8 lower (422 to 430) and loses 8 of height, and the curve selector shows only
    // at the wider sizes.
    const Case cases[] = {
        { standalone, 920, 738, { 10, 148, 445, 264 }, { 10, 422, 283, 308 }, { 635, 422, 275, 308 }, true },
        { vst3, 920, 758, { 10, 148, 445, 272 }, { 10, 430, 283, 300 }, { 635, 430, 275, 300 }, true },
        { standalone, 736, 692, { 10, 148, 353, 264 }, { 10, 422, 224, 262 }, { 509, 422, 217, 262 }, false },
        { vst3, 736, 712, { 10, 148, 353, 264 }, { 10, 422, 224, 262 }, { 509, 422, 217, 262 }, false },
        { standalone, 1840, 1476, { 10, 148, 905, 559 }, { 10, 717, 580, 751 }, { 1270, 717, 560, 751 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EditorRig rig (c.type);
        auto& e = *rig.editor;
        e.setSize (c.width, c.height);

        EXPECT_EQ (e.scaleSectionA, c.scaleA);
        EXPECT_EQ (e.timingArea, c.timing);
        EXPECT_EQ (e.outputArea, c.output);
        EXPECT_EQ (e.curveSelector.isVisible(), c.curveShown);
        // The hand-known rectangles cover three areas, and this call checks every other control at
        // the same size.
        expectControlsAt (e, editor::computeMainLayout (c.width, c.height, e.isStandalone, 10));

        // Nothing leaves the window at its own sizes.
        for (auto* child : e.mainView.getChildren())
        {
            // Hidden children are skipped, such as the curve selector at 736 wide or the unshown
            // knob of a row.
            if (child->isVisible())
            {
                EXPECT_TRUE (e.getLocalBounds().contains (child->getBounds())) << child->getName() << " " << child->getBounds().toString();
            }
        }
    }
}

TEST (EditorLayout, ResizingRelaysTheWholeWindow)
{
    EditorRig rig (standalone);
    auto& e = *rig.editor;

    e.setSize (1200, 900);
    expectControlsAt (e, editor::computeMainLayout (1200, 900, true, 10));

    // Below the floor (a host may ignore the limits): laid out as 736 x 590.
    e.setBounds (0, 0, 500, 400);
    // Width and height fall to their floors separately, so 500 becomes 736 and 400 becomes 590.
    expectControlsAt (e, editor::computeMainLayout (736, 590, true, 10));
    EXPECT_FALSE (e.curveSelector.isVisible());

    // Growing back to 920 shows the curve selector again, so hiding it at small widths does not
    // stick.
    e.setSize (920, 738);
    expectControlsAt (e, editor::computeMainLayout (920, 738, true, 10));
    EXPECT_TRUE (e.curveSelector.isVisible());
}
