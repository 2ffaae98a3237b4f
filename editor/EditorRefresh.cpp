/*
 * Runs the editor's periodic refresh. timerCallback brings widgets and attachments up to date with
 * the parameters, shows the knobs of the current timing and sweep modes, and recolours the sweep
 * controls. It also follows the highlighted preset and starts dimming the scale the morph has
 * fully left. animateScaleDimming steps that fade through easeTowards and showSectionAlpha.
 * Repaints are limited to areas whose state changed, found by comparing with cached last-shown
 * values: shownPreset, shownRandomIndex, sweepAccentState and sectionAlphaTarget.
 */
#include "editor/OrvoAudioProcessorEditor.h"

#include "ui/Palette.h"

namespace
{
const juce::Colour sweepOffColour { 0xff3d4048 };
constexpr float dimmedAlpha = 0.35f;
} // namespace

void OrvoAudioProcessorEditor::refreshFromParameters()
{
    // The widgets the tick repaints whole repaint with it; the rest repaint themselves (and the
    // knobs the areas around them) only when their value moved.
    keyboardA.refreshFromParameters();
    keyboardB.refreshFromParameters();
    restSelectorA.refreshFromParameters();
    restSelectorB.refreshFromParameters();
    morphBar.refreshFromParameters();
    outputPanel.refreshFromParameters();

    for (auto* selector : { &intervalModeSelector, &lengthModeSelector, &sweepDurationModeSelector, &morphModeSelector, &tempoSourceSelector })
        selector->refreshFromParameters();
    curveSelector.refreshFromParameters();

    for (auto& attachment : sliderAttachments)
        attachment->update();
    for (auto& attachment : comboAttachments)
        attachment->update();
    for (auto& attachment : valueLabelAttachments)
        attachment->update();
    freezeAttachment->update();
    autoSweepAttachment->update();
}

void OrvoAudioProcessorEditor::timerCallback()
{
    refreshFromParameters();
    updateModeVisibility();
    updateSweepAccent();

    const auto preset = processorRef.currentPresetIndex.load();
    if (preset != shownPreset)
    {
        shownPreset = preset;
        highlightPresetButton (preset);
        presetSnapshot.clear();
        // Set to 2 here, the countdown drops to 1 further down in this same call and reaches 0 on
        // the next tick, which takes the snapshot.
        if (preset >= 0)
            snapshotCountdown = 2;
    }

    // Dim the scale that the morph has fully left.
    const auto morph = shown.autoSweep.load() > 0.5f ? (float) processorRef.morphDisplay.load() : shown.morphPos.load();
    // Morph runs 0–100: at 100 scale A dims, at 0 scale B dims, and at 50 neither does.
    const float targetA = morph >= 99.95f ? dimmedAlpha : 1.0f;
    const float targetB = morph <= 0.05f ? dimmedAlpha : 1.0f;

    // The animator starts only when a target changes, not on every tick.
    if (! juce::approximatelyEqual (targetA, sectionAlphaTarget[0]) || ! juce::approximatelyEqual (targetB, sectionAlphaTarget[1]))
    {
        sectionAlphaTarget[0] = targetA;
        sectionAlphaTarget[1] = targetB;
        dimAnimator.start();
    }

    // A preset stays highlighted until a parameter moves away from it.
    const auto& params = processorRef.getParameters();
    if (snapshotCountdown > 0)
    {
        if (--snapshotCountdown == 0)
            for (auto* p : params)
                presetSnapshot.push_back (p->getValue());
    }
    else if (! presetSnapshot.empty())
    {
        for (size_t i = 0; i < (size_t) params.size() && i < presetSnapshot.size(); ++i)
        {
            // Values are normalised, so a move from 0.500 to 0.503 keeps the highlight and 0.505
            // clears it. Clearing the processor's index and shownPreset together keeps the next
            // tick from seeing a preset change.
            if (std::abs (params[(int) i]->getValue() - presetSnapshot[i]) > 0.004f)
            {
                presetSnapshot.clear();
                processorRef.currentPresetIndex.exchange (-1);
                shownPreset = -1;
                highlightPresetButton (-1);
                break;
            }
        }
    }

    for (juce::Component* c : std::initializer_list<juce::Component*> { &keyboardA, &keyboardB, &restSelectorA, &restSelectorB, &morphBar, &outputPanel })
        c->repaint();

    if (isStandalone)
        outputPanel.pollMidiOutputs();

    // The top 60-pixel strip of the main view is repainted on every tick.
    mainView.repaint (0, 0, mainView.getWidth(), 60);

    repaintRandomReadout (intervalSyncKnob, (int) shown.intervalMode.load(), processorRef.randomIntervalIndex.load(), shownRandomIndex[0]);
    repaintRandomReadout (lengthSyncKnob, (int) shown.lengthMode.load(), processorRef.randomLengthIndex.load(), shownRandomIndex[1]);
}

void OrvoAudioProcessorEditor::repaintRandomReadout (const juce::Slider& knob, int mode, int pick, int& shownPick)
{
    if (mode != 2)
    {
        // -2 marks "nothing shown" while the knob is in another mode.
        shownPick = -2;
        return;
    }

    // Only a new pick changes the readout: its text and its knob's pointer.
    if (pick == shownPick)
        return;

    shownPick = pick;
    mainView.repaint (timingReadoutTextArea (knob.getBounds()));
    mainView.repaint (passiveKnobArea (knob.getBounds()));
}

void OrvoAudioProcessorEditor::updateModeVisibility()
{
    // Visibility is compared before and after, so timingArea is repainted only when a knob appears
    // or disappears.
    const bool before[] = { intervalSyncKnob.isVisible(), intervalFreeKnob.isVisible(), lengthSyncKnob.isVisible(), lengthFreeKnob.isVisible() };

    const auto intervalMode = (int) shown.intervalMode.load();
    // Mode 0 shows the sync knob and mode 1 the free knob. Any other mode, such as 2, hides both.
    intervalSyncKnob.setVisible (intervalMode == 0);
    intervalFreeKnob.setVisible (intervalMode == 1);
    intervalFreeLabel->setVisible (intervalMode == 1);

    const auto lengthMode = (int) shown.lengthMode.load();
    lengthSyncKnob.setVisible (lengthMode == 0);
    lengthFreeKnob.setVisible (lengthMode == 1);
    lengthFreeLabel->setVisible (lengthMode == 1);

    const bool after[] = { intervalSyncKnob.isVisible(), intervalFreeKnob.isVisible(), lengthSyncKnob.isVisible(), lengthFreeKnob.isVisible() };
    if (! std::equal (std::begin (before), std::end (before), std::begin (after)))
        mainView.repaint (timingArea);

    const auto barsWereShown = sweepBarsKnob.isVisible();
    const auto durationMode = (int) shown.morphDurMode.load();
    sweepBarsKnob.setVisible (durationMode == 0);
    sweepTimeKnob.setVisible (durationMode != 0);
    sweepTimeLabel->setVisible (durationMode != 0);
    if (barsWereShown != sweepBarsKnob.isVisible())
        mainView.repaint (morphArea);

    // The plug-in follows the host's tempo unless told to run free.
    const auto tempoEnabled = isStandalone || (int) shown.tempoSource.load() == 1;
    tempoSlider.setEnabled (tempoEnabled);
    tempoSlider.setAlpha (tempoEnabled ? 1.0f : 0.4f);
}

void OrvoAudioProcessorEditor::updateSweepAccent()
{
    const auto on = shown.autoSweep.load() > 0.5f ? 1 : 0;
    if (on == sweepAccentState)
        return;

    sweepAccentState = on;
    const auto accent = on != 0 ? ui::morphColour : sweepOffColour;

    for (auto* selector : { &sweepDurationModeSelector, &morphModeSelector })
    {
        selector->accentColour = accent;
        selector->repaint();
    }

    curveSelector.accentColour = accent;
    curveSelector.repaint();

    for (auto* knob : { &sweepBarsKnob, &sweepTimeKnob })
    {
        knob->setColour (juce::Slider::rotarySliderFillColourId, accent);
        knob->repaint();
    }
}

// Moves value 35% of the remaining gap per call and snaps to the target once within 0.004. It
// returns false only when settled. Going from 1.0 to 0.35, the gap shrinks to 0.65 times its size
// on each step and snaps after 12 calls.
bool OrvoAudioProcessorEditor::easeTowards (float& value, float target)
{
    value += (target - value) * 0.35f;
    if (std::abs (target - value) < 0.004f)
    {
        value = target;
        return false;
    }

    return true;
}

bool OrvoAudioProcessorEditor::animateScaleDimming()
{
    bool moving = false;
    for (int scale = 0; scale < 2; ++scale)
    {
        // A section at rest is not painted again while the other one fades.
        if (juce::approximatelyEqual (sectionAlpha[scale], sectionAlphaTarget[scale]))
            continue;

        // easeTowards comes first in the expression so it runs for both scales, even when moving
        // is already true.
        moving = easeTowards (sectionAlpha[scale], sectionAlphaTarget[scale]) || moving;
        showSectionAlpha (scale);
    }

    return moving;
}

void OrvoAudioProcessorEditor::showSectionAlpha (int scale)
{
    const auto alpha = sectionAlpha[scale];
    // The scale's range knobs are rangeKnobs[4 * scale] to rangeKnobs[4 * scale + 3].
    const auto first = (size_t) scale * 4;

    (scale == 0 ? keyboardA : keyboardB).setAlpha (alpha);
    (scale == 0 ? restSelectorA : restSelectorB).setAlpha (alpha);
    for (size_t k = first; k < first + 4; ++k)
        rangeKnobs[k].setAlpha (alpha);
    for (auto* label : scale == 0 ? scaleComponentsA : scaleComponentsB)
        label->setAlpha (alpha);

    // Setting alpha alone does not redraw what mainView paints in the section, so the whole
    // section is repainted.
    mainView.repaint (scale == 0 ? scaleSectionA : scaleSectionB);
}
