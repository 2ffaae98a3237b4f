/*
 * Places the editor's widgets from a layout that editor::computeMainLayout derives from the main
 * view's size, the standalone flag and the number of preset buttons. It copies the section
 * rectangles into editor members that the paint and repaint code reads; some knob callbacks
 * capture these by reference, so they always see the latest values. It then sets the children's
 * bounds and hands each scale section to layoutScaleSection. The value labels come last, because
 * their bounds are worked out from their sliders' bounds.
 */
#include "editor/MainLayout.h"
#include "editor/OrvoAudioProcessorEditor.h"

void OrvoAudioProcessorEditor::layoutMainView()
{
    const auto l = editor::computeMainLayout (mainView.getWidth(), mainView.getHeight(), isStandalone, (int) presetButtons.size());

    presetsArea = l.presetsArea;
    scaleSectionA = l.scaleSectionA;
    scaleSectionB = l.scaleSectionB;
    timingArea = l.timingArea;
    morphArea = l.morphArea;
    outputArea = l.outputArea;

    morphModeSelector.setVisible (true);
    curveSelector.setVisible (l.curveSelectorVisible);

    freezeButton.setBounds (l.freezeButton);
    menuButton.setBounds (l.menuButton);
    panicButton.setBounds (l.panicButton);
    tempoSlider.setBounds (l.tempoSlider);
    // Only the plug-in has a tempo source choice, and only the standalone program has a transport
    // button.
    if (! isStandalone)
        tempoSourceSelector.setBounds (l.tempoSourceSelector);
    if (isStandalone)
        transportButton.setBounds (l.transportButton);

    rootSelectorA.setBounds (l.scaleA.root);
    rootSelectorB.setBounds (l.scaleB.root);

    layoutScaleSection (scaleSectionA, keyboardA, restSelectorA, rangeKnobs[0], rangeKnobs[1], rangeKnobs[2], rangeKnobs[3]);
    layoutScaleSection (scaleSectionB, keyboardB, restSelectorB, rangeKnobs[4], rangeKnobs[5], rangeKnobs[6], rangeKnobs[7]);

    intervalRowY = l.intervalRowY;
    lengthRowY = l.lengthRowY;
    intervalModeSelector.setBounds (l.intervalModeSelector);
    lengthModeSelector.setBounds (l.lengthModeSelector);
    intervalModeSelector.setVisible (true);
    lengthModeSelector.setVisible (true);
    // The sync and free knobs of each row share one rectangle. updateModeVisibility, called below,
    // shows only the knob of the current mode.
    intervalSyncKnob.setBounds (l.intervalKnob);
    intervalFreeKnob.setBounds (l.intervalKnob);
    lengthSyncKnob.setBounds (l.lengthKnob);
    lengthFreeKnob.setBounds (l.lengthKnob);
    updateModeVisibility();

    morphBar.setBounds (l.morphBar);
    autoSweepButton.setBounds (l.autoSweepButton);
    sweepDurationModeSelector.setBounds (l.sweepDurationModeSelector);
    sweepBarsKnob.setBounds (l.sweepKnob);
    sweepTimeKnob.setBounds (l.sweepKnob);
    morphModeSelector.setBounds (l.morphModeSelector);
    curveSelector.setBounds (l.curveSelector);

    outputPanel.setBounds (l.outputPanel);

    // l.presetButtons has a rectangle for each button, since computeMainLayout was given
    // presetButtons.size().
    for (size_t i = 0; i < presetButtons.size(); ++i)
        presetButtons[i]->setBounds (l.presetButtons[i]);

    saveButton.setBounds (l.saveButton);
    loadButton.setBounds (l.loadButton);

    // This must follow every setBounds above, because each label's place is derived from its
    // slider's current bounds.
    for (const auto& entry : valueLabels)
        entry.label->setBounds (editor::valueLabelBounds (entry.slider->getBounds(), entry.yOffset));

    routingHelpLink.setBounds (l.routingHelpLink);
}

// s must be one of the scale sections just stored. The four knobs take section.knobs in order 0–3.
void OrvoAudioProcessorEditor::layoutScaleSection (const juce::Rectangle<int>& s, ui::PianoKeyboard& keyboard, ui::RestSelector& rests, juce::Slider& octMin, juce::Slider& octMax, juce::Slider& velMin, juce::Slider& velMax)
{
    const auto section = editor::layoutScaleSection (s);

    keyboard.setBounds (section.keyboard);
    rests.setBounds (section.rests);

    juce::Slider* knobs[] = { &octMin, &octMax, &velMin, &velMax };
    for (size_t k = 0; k < 4; ++k)
        knobs[k]->setBounds (section.knobs[k]);
}
