#include "tests/editor/EditorTestSupport.h"
#include "tests/support/RepaintRecorder.h"
#include "ui/Palette.h"

#include <thread>

using namespace editortest;

TEST (EditorRefresh, ModesDecideWhichKnobsShow)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;
    auto& p = *rig.processor;

    struct Case
    {
        float mode;
        bool sync, free;
    };

    for (const auto& c : { Case { 0.0f, true, false }, Case { 1.0f, false, true }, Case { 2.0f, false, false } })
    {
        SCOPED_TRACE (c.mode);
        setPlainValue (p, "intervalMode", c.mode);
        setPlainValue (p, "lengthMode", c.mode);
        rig.tick();

        EXPECT_EQ (e.intervalSyncKnob.isVisible(), c.sync);
        EXPECT_EQ (e.intervalFreeKnob.isVisible(), c.free);
        EXPECT_EQ (e.intervalFreeLabel->isVisible(), c.free);
        EXPECT_EQ (e.lengthSyncKnob.isVisible(), c.sync);
        EXPECT_EQ (e.lengthFreeKnob.isVisible(), c.free);
        EXPECT_EQ (e.lengthFreeLabel->isVisible(), c.free);
    }

    EXPECT_TRUE (e.sweepBarsKnob.isVisible());
    EXPECT_FALSE (e.sweepTimeLabel->isVisible());
    setPlainValue (p, "morphDurMode", 1.0f);
    rig.tick();
    EXPECT_FALSE (e.sweepBarsKnob.isVisible());
    EXPECT_TRUE (e.sweepTimeKnob.isVisible());
    EXPECT_TRUE (e.sweepTimeLabel->isVisible());
}

TEST (EditorRefresh, TempoBarFollowsTheHostUnlessFreeRunning)
{
    EditorRig plugin (vst3);
    EXPECT_FALSE (plugin.editor->tempoSlider.isEnabled());
    EXPECT_FLOAT_EQ (plugin.editor->tempoSlider.getAlpha(), 0.4f);

    setPlainValue (*plugin.processor, "tempoSource", 1.0f);
    plugin.tick();
    EXPECT_TRUE (plugin.editor->tempoSlider.isEnabled());
    EXPECT_FLOAT_EQ (plugin.editor->tempoSlider.getAlpha(), 1.0f);

    EditorRig program (standalone);
    EXPECT_TRUE (program.editor->tempoSlider.isEnabled());
    EXPECT_FLOAT_EQ (program.editor->tempoSlider.getAlpha(), 1.0f);
}

TEST (EditorRefresh, AutoSweepColoursTheSweepControls)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;
    const juce::Colour grey (0xff3d4048);

    const auto expectAccent = [&] (juce::Colour accent)
    {
        EXPECT_EQ (e.sweepDurationModeSelector.accentColour, accent);
        EXPECT_EQ (e.morphModeSelector.accentColour, accent);
        EXPECT_EQ (e.curveSelector.accentColour, accent);
        EXPECT_EQ (e.sweepBarsKnob.findColour (juce::Slider::rotarySliderFillColourId), accent);
        EXPECT_EQ (e.sweepTimeKnob.findColour (juce::Slider::rotarySliderFillColourId), accent);
    };

    // Preset 0 has no sweep.
    EXPECT_EQ (e.sweepAccentState, 0);
    expectAccent (grey);

    // From the host (automation): at the latest on the next tick.
    setPlainValue (*rig.processor, "autoSweep", 1.0f);
    rig.tick();
    EXPECT_EQ (e.sweepAccentState, 1);
    expectAccent (ui::morphColour);

    setPlainValue (*rig.processor, "autoSweep", 0.0f);
    rig.tick();
    expectAccent (grey);
}

TEST (EditorRefresh, PresetHighlightHoldsUntilAParameterMovesAway)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    auto* morph = p.parameters.getParameter ("morphPos");

    // The opening tick saw preset 0 and started a countdown of 2: the snapshot comes one tick on.
    EXPECT_EQ (e.shownPreset, 0);
    EXPECT_TRUE (e.presetSnapshot.empty());
    rig.tick();
    ASSERT_EQ (e.presetSnapshot.size(), (size_t) p.getParameters().size());

    // Within the tolerance of 0.004 the preset stays.
    ASSERT_EQ (morph->getValue(), 0.0f);
    morph->setValueNotifyingHost (0.0039f);
    rig.tick();
    EXPECT_EQ (p.currentPresetIndex.load(), 0);
    EXPECT_TRUE (e.presetButtons[0]->getToggleState());

    morph->setValueNotifyingHost (0.0045f);
    rig.tick();
    EXPECT_EQ (p.currentPresetIndex.load(), -1);
    EXPECT_EQ (e.shownPreset, -1);
    EXPECT_TRUE (e.presetSnapshot.empty());
    for (const auto& b : e.presetButtons)
        EXPECT_FALSE (b->getToggleState());

    // After a click, a change within four ticks belongs to the preset.
    clickButton (*e.presetButtons[2]);
    rig.tick (2);
    setPlainValue (p, "bVelMin", 3.0f);
    rig.tick (2);
    EXPECT_FALSE (e.presetSnapshot.empty());
    rig.tick (3);
    EXPECT_EQ (p.currentPresetIndex.load(), 2);
    EXPECT_TRUE (e.presetButtons[2]->getToggleState());

    // An index changed elsewhere (a loaded state) lights its button at the next tick.
    p.currentPresetIndex = 7;
    rig.tick();
    EXPECT_EQ (e.shownPreset, 7);
    EXPECT_TRUE (e.presetButtons[7]->getToggleState());
    EXPECT_FALSE (e.presetButtons[2]->getToggleState());
    EXPECT_TRUE (e.presetSnapshot.empty());
    rig.tick();
    EXPECT_FALSE (e.presetSnapshot.empty());
}

TEST (EditorRefresh, NoPresetAtOpeningMeansNothingToCompare)
{
    EditorRig rig (vst3, [] (OrvoAudioProcessor& p)
                   { p.currentPresetIndex = -1; });
    auto& e = *rig.editor;

    rig.tick (6);
    EXPECT_TRUE (e.presetSnapshot.empty());
    EXPECT_EQ (e.snapshotCountdown, 0);
    for (const auto& b : e.presetButtons)
        EXPECT_FALSE (b->getToggleState());

    // A countdown already running when the index drops still takes its snapshot.
    rig.processor->currentPresetIndex = 4;
    rig.tick();
    rig.processor->currentPresetIndex = -1;
    // The drop itself clears the highlight and the snapshot; the countdown runs on.
    rig.tick();
    EXPECT_FALSE (e.presetButtons[4]->getToggleState());
    EXPECT_FALSE (e.presetSnapshot.empty());
}

TEST (EditorRefresh, MorphAtAnEndDimsTheScaleItLeft)
{
    struct Case
    {
        float morph;
        float targetA, targetB;
    };

    const Case cases[] = {
        { 0.0f, 1.0f, 0.35f },
        { 0.05f, 1.0f, 0.35f },
        { 0.1f, 1.0f, 1.0f },
        { 50.0f, 1.0f, 1.0f },
        { 99.9f, 1.0f, 1.0f },
        { 99.95f, 0.35f, 1.0f },
        { 100.0f, 0.35f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.morph);
        // The window opens at its dimming, without a fade.
        EditorRig rig (vst3, [&] (OrvoAudioProcessor& p)
                       { setPlainValue (p, "morphPos", c.morph); });
        auto& e = *rig.editor;
        EXPECT_FLOAT_EQ (e.sectionAlpha[0], c.targetA);
        EXPECT_FLOAT_EQ (e.sectionAlpha[1], c.targetB);
        // Components keep their alpha in 8 bits.
        EXPECT_NEAR (e.keyboardA.getAlpha(), c.targetA, 1.0f / 255);
        EXPECT_NEAR (e.restSelectorB.getAlpha(), c.targetB, 1.0f / 255);
        EXPECT_NEAR (e.rangeKnobs[7].getAlpha(), c.targetB, 1.0f / 255);
        EXPECT_NEAR (e.scaleComponentsA[2]->getAlpha(), c.targetA, 1.0f / 255);
        EXPECT_EQ (e.rootSelectorB.getAlpha(), 1.0f);

        // Nothing left to fade.
        if (e.dimAnimator.isTimerRunning())
            e.dimAnimator.timerCallback();
        EXPECT_FALSE (e.dimAnimator.isTimerRunning());
        EXPECT_FLOAT_EQ (e.sectionAlpha[0], c.targetA);
    }
}

TEST (EditorRefresh, DimmingEasesOverTwelveFrames)
{
    EditorRig rig (vst3, [] (OrvoAudioProcessor& p)
                   { setPlainValue (p, "morphPos", 50.0f); });
    auto& e = *rig.editor;

    setPlainValue (*rig.processor, "morphPos", 100.0f);
    rig.tick();
    EXPECT_FLOAT_EQ (e.sectionAlphaTarget[0], 0.35f);
    EXPECT_TRUE (e.dimAnimator.isTimerRunning());

    // 35 % of the gap a frame.
    e.dimAnimator.timerCallback();
    EXPECT_NEAR (e.sectionAlpha[0], 1.0f - 0.65f * 0.35f, 1e-6f);
    EXPECT_NEAR (e.keyboardA.getAlpha(), e.sectionAlpha[0], 1.0f / 255);
    EXPECT_FLOAT_EQ (e.sectionAlpha[1], 1.0f);

    int frames = 1;
    while (e.dimAnimator.isTimerRunning() && frames < 100)
    {
        e.dimAnimator.timerCallback();
        ++frames;
    }
    EXPECT_EQ (frames, 12);
    EXPECT_FLOAT_EQ (e.sectionAlpha[0], 0.35f);
    EXPECT_NEAR (e.restSelectorA.getAlpha(), 0.35f, 1.0f / 255);

    // While the sweep runs, the swept position counts, not "morphPos".
    setPlainValue (*rig.processor, "autoSweep", 1.0f);
    rig.processor->morphDisplay = 0.0;
    rig.tick();
    EXPECT_FLOAT_EQ (e.sectionAlphaTarget[0], 1.0f);
    EXPECT_FLOAT_EQ (e.sectionAlphaTarget[1], 0.35f);
}

TEST (EditorRefresh, ASectionAtRestIsNotRepaintedWhileTheOtherFades)
{
    EditorRig rig (vst3, [] (OrvoAudioProcessor& p)
                   { setPlainValue (p, "morphPos", 50.0f); });
    auto& e = *rig.editor;
    e.setVisible (true); // hidden, nothing would mark anything

    auto* recorder = new RepaintRecorder (e);
    e.setCachedComponentImage (recorder);
    recorder->take();

    setPlainValue (*rig.processor, "morphPos", 100.0f);
    rig.tick();
    recorder->take();

    const auto sectionA = e.scaleSectionA + e.mainView.getPosition();
    const auto sectionB = e.scaleSectionB + e.mainView.getPosition();
    int frames = 0;
    while (e.dimAnimator.isTimerRunning() && frames < 100)
    {
        e.dimAnimator.timerCallback();
        ++frames;
        const auto marked = recorder->take();
        EXPECT_TRUE (marked.intersectsRectangle (sectionA)) << frames;
        EXPECT_FALSE (marked.intersectsRectangle (sectionB)) << frames;
    }
    EXPECT_GT (frames, 1);

    // Back the other way: B dims while A brightens, and both are painted.
    setPlainValue (*rig.processor, "morphPos", 0.0f);
    rig.tick();
    recorder->take();
    e.dimAnimator.timerCallback();
    const auto marked = recorder->take();
    EXPECT_TRUE (marked.intersectsRectangle (sectionA));
    EXPECT_TRUE (marked.intersectsRectangle (sectionB));

    e.setCachedComponentImage (nullptr);
}

TEST (EditorRefresh, RandomReadoutRepaintsWhenThePickChangesAndNothingElseOfItsSection)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    setPlainValue (p, "intervalMode", 2.0f);
    setPlainValue (p, "lengthMode", 2.0f);
    p.randomIntervalIndex = 1;
    p.randomLengthIndex = 2;
    rig.tick();

    auto* recorder = new RepaintRecorder (e.mainView);
    e.mainView.setCachedComponentImage (recorder);
    recorder->take(); // installing it repaints the view
    const auto marksIn = [&] (juce::Rectangle<int> area)
    {
        auto marked = recorder->take();
        marked.clipTo (area);
        return marked;
    };

    rig.tick();
    EXPECT_TRUE (marksIn (e.timingArea).isEmpty()) << "the picks stayed";

    // A new rate pick: its value and its knob, not the length row nor the captions.
    p.randomIntervalIndex = 3;
    rig.tick();
    const auto marked = marksIn (e.timingArea);
    const auto k = e.intervalSyncKnob.getBounds();
    EXPECT_TRUE (marked.containsRectangle (k));
    EXPECT_TRUE (marked.containsRectangle ({ k.getCentreX() - 60, k.getBottom() + 16, 120, 18 }));
    EXPECT_FALSE (marked.intersectsRectangle (e.lengthSyncKnob.getBounds()));
    EXPECT_LT (marked.getBounds().getHeight(), e.timingArea.getHeight() / 2);

    e.mainView.setCachedComponentImage (nullptr);
}

TEST (EditorRefresh, AFloodOfHostChangesIsPaintedOnceAtTheNextTickWithTheLatestValues)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    e.setVisible (true); // hidden, nothing would mark anything
    e.stopTimer(); // the ticks are the test's own
    rig.tick();

    auto* recorder = new RepaintRecorder (e);
    e.setCachedComponentImage (recorder);
    recorder->take();

    // What the screen shows, kept from frame to frame as the window's peer keeps it; a frame
    // paints only what was marked.
    auto screen = renderEditor (e);
    const auto paintMarked = [&]
    {
        const auto marked = recorder->take();
        for (const auto& r : marked)
            screen.clear (r);
        juce::LowLevelGraphicsSoftwareRenderer context (screen, {}, marked);
        juce::Graphics g (context);
        e.paintEntireComponent (g, true);
        return marked;
    };

    const auto runFades = [&]
    {
        // The fades new values start (16 ms frames, bounded by the display's rate), painted as
        // they go, until they have run out.
        for (int frame = 0; frame < 30; ++frame)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (16);
            paintMarked();
        }
    };
    runFades();

    juce::Random random (26);
    for (int tick = 0; tick < 4; ++tick)
    {
        SCOPED_TRACE (tick);

        const auto rootsShown = std::make_pair (e.keyboardA.getRoot(), e.keyboardB.getRoot());

        // Ten ticks' worth of blocks (64 each a tick at 48 kHz in 128-sample blocks), every
        // parameter set before each, from the host's audio thread.
        std::thread host ([&]
                          {
            for (int block = 0; block < 64; ++block)
                for (auto* parameter : p.getParameters())
                    parameter->setValueNotifyingHost (random.nextFloat()); });
        host.join();
        dispatchMessages();

        EXPECT_TRUE (recorder->take().isEmpty()) << "nothing repaints between ticks, however often the host writes";
        // A fade's repaint before the tick finds the keyboards as the last tick showed them.
        EXPECT_EQ (std::make_pair (e.keyboardA.getRoot(), e.keyboardB.getRoot()), rootsShown);

        rig.tick();

        // Each control shows the last value.
        for (int i = 0; i < 12; ++i)
        {
            EXPECT_EQ (e.keyboardA.isNoteEnabled (i), getPlainValue (p, "aNote" + juce::String (i)) > 0.5f) << i;
            EXPECT_EQ (e.keyboardB.isNoteEnabled (i), getPlainValue (p, "bNote" + juce::String (i)) > 0.5f) << i;
        }
        const char* rangeIds[] = { "aOctMin", "aOctMax", "aVelMin", "aVelMax", "bOctMin", "bOctMax", "bVelMin", "bVelMax" };
        for (size_t k = 0; k < e.rangeKnobs.size(); ++k)
            EXPECT_EQ ((float) e.rangeKnobs[k].getValue(), getPlainValue (p, rangeIds[k])) << rangeIds[k];
        EXPECT_EQ (e.rootSelectorB.getSelectedItemIndex(), (int) getPlainValue (p, "bRoot"));
        EXPECT_EQ (e.keyboardA.getRoot(), (int) getPlainValue (p, "aRoot"));
        EXPECT_EQ (e.keyboardB.getRoot(), (int) getPlainValue (p, "bRoot"));
        EXPECT_EQ (e.freezeButton.getToggleState(), getPlainValue (p, "freeze") > 0.5f);
        EXPECT_EQ (e.intervalModeSelector.getSelectedIndex(), (int) getPlainValue (p, "intervalMode"));
        EXPECT_EQ (e.sweepTimeLabel->getText(), p.parameters.getParameter ("morphDurFree")->getCurrentValueAsText());

        // The one paint of what the tick marked gives the window as a whole paint draws it now
        // (the renderer blends a soft light cut by the edge of a partial repaint a level or two
        // differently there).
        EXPECT_FALSE (paintMarked().isEmpty());
        EXPECT_LE (maxChannelDifference (screen, renderEditor (e)), 2);

        runFades();
    }

    e.setCachedComponentImage (nullptr);
}
