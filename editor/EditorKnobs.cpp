/*
 * Builds the editor's knobs, bar sliders, root selectors and typed-value labels, and ties each to
 * its parameter in the processor's parameter tree. setUpKnobs drives the rest: it styles each
 * control through makeRotary, makeRotaryKnob or setupBarSlider, attaches it through attachSlider,
 * and gives the range, free-time and sweep-time knobs a label through addValueLabel. The
 * attachments and labels go into the editor's vectors (sliderAttachments, comboAttachments,
 * valueLabelAttachments, ownedLabels, valueLabels). The refresh and layout code later walks these
 * vectors. Knob callbacks repaint only the area their value shows in.
 */
#include "editor/OrvoAudioProcessorEditor.h"

#include "engine/Parameters.h"
#include "ui/Palette.h"
#include "ui/TypedValues.h"

namespace
{
const juce::Colour outlineColour { 0xff2a2a3a };

// The choices of "intervalSync" and "lengthSync" as a knob shows them.
const juce::StringArray& syncDivisionLabels()
{
    // Read by the rounded knob value through clampedIndex, so 2.0 shows "1 bar" and anything from
    // 8.5 up shows "1/128 note".
    static const juce::StringArray labels { "4 bars", "2 bars", "1 bar", "1/2 note", "1/4 note", "1/8 note", "1/16 note", "1/32 note", "1/64 note", "1/128 note" };
    return labels;
}

void makeRotary (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The arc runs from 1.25π to 2.75π, measured clockwise from twelve o'clock: a 270° sweep with
    // its gap at the bottom. stopAtEnd is true, so a drag cannot wrap past either end.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    // The slider draws no text of its own. Its value shows in a separate label or in text the
    // editor paints.
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

int clampedIndex (double value, int size)
{
    // Rounds to the nearest index, then clamps it into 0..size-1. With size 10, 9.6 gives 9, 12
    // gives 9 and -0.4 gives 0.
    return juce::jlimit (0, size - 1, juce::roundToInt (value));
}
} // namespace

std::optional<double> OrvoAudioProcessorEditor::timeTextToValue (const juce::String& text)
{
    return ui::readTypedSeconds (text);
}

// Styles the knob as rotary in fill and makes each value change repaint repaintArea while the knob
// is shown. repaintArea is captured by reference, so the callback repaints whatever that member
// rectangle holds when it fires, such as the timingArea that layoutMainView set. This replaces any
// onValueChange set before.
void OrvoAudioProcessorEditor::makeRotaryKnob (juce::Slider& knob, juce::Colour fill, const juce::Rectangle<int>& repaintArea)
{
    makeRotary (knob);
    knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
    // Hidden, a knob's value shows nowhere in its area (the mode change that shows it repaints).
    knob.onValueChange = [this, &knob, &repaintArea]
    {
        if (knob.isVisible())
            mainView.repaint (repaintArea);
    };
}

// The attachment stays in sliderAttachments. refreshFromParameters calls update on each of them on
// every timer tick.
void OrvoAudioProcessorEditor::attachSlider (juce::Slider& slider, const juce::String& parameterId)
{
    mainView.addAndMakeVisible (slider);
    sliderAttachments.push_back (std::make_unique<ui::KnobAttachment> (processorRef.parameters, parameterId, slider));
}

void OrvoAudioProcessorEditor::setupRangeKnob (juce::Slider& knob, const juce::String& parameterId, juce::Colour accent)
{
    makeRotary (knob);
    knob.setColour (juce::Slider::rotarySliderFillColourId, accent);
    knob.setVelocityBasedMode (false);
    // Either scale's knob repaints both sections.
    knob.onValueChange = [this]
    {
        mainView.repaint (scaleSectionA);
        mainView.repaint (scaleSectionB);
    };
    attachSlider (knob, parameterId);
}

void OrvoAudioProcessorEditor::setupBarSlider (juce::Slider& slider, const juce::String& parameterId, juce::Colour colour)
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    // Alpha 0x8c is 140 of 255, about 55% opacity.
    slider.setColour (juce::Slider::trackColourId, colour.withAlpha ((juce::uint8) 0x8c));
    slider.setColour (juce::Slider::backgroundColourId, ui::controlColour);
    slider.setColour (juce::Slider::textBoxTextColourId, ui::textColour);
    slider.setColour (juce::Slider::textBoxOutlineColourId, outlineColour);
    attachSlider (slider, parameterId);
}

void OrvoAudioProcessorEditor::setupRootSelector (juce::ComboBox& box, const juce::String& parameterId, const juce::StringArray& items)
{
    // With no items given, the list comes from the parameter's own choices if it is an
    // AudioParameterChoice. Otherwise the box stays empty.
    auto list = items;
    if (list.isEmpty())
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processorRef.parameters.getParameter (parameterId)))
            list = choice->choices;

    // Ids start at 1 because ComboBox keeps 0 for "nothing selected", so choice index i has id i +
    // 1.
    box.addItemList (list, 1);
    box.setColour (juce::ComboBox::backgroundColourId, ui::controlColour);
    box.setColour (juce::ComboBox::textColourId, ui::textColour);
    box.setColour (juce::ComboBox::outlineColourId, outlineColour);
    box.setColour (juce::ComboBox::arrowColourId, ui::dimTextColour);
    mainView.addAndMakeVisible (box);
    comboAttachments.push_back (std::make_unique<ui::ChoiceBoxAttachment> (processorRef.parameters, parameterId, box));
}

// Creates an editable label that shows the parameter's text and accepts typed values. The returned
// pointer stays valid while ownedLabels owns the label. The valueLabels entry pairs the label with
// its slider and a yOffset that layoutMainView passes to valueLabelBounds.
juce::Label* OrvoAudioProcessorEditor::addValueLabel (juce::Slider& slider, const juce::String& parameterId, std::function<std::optional<double> (const juce::String&)> textToValue)
{
    auto label = std::make_unique<juce::Label>();
    auto* l = label.get();
    ui::setUpValueLabel (*l, 15.0f);
    mainView.addAndMakeVisible (l);

    auto& param = parameter (parameterId);
    auto attachment = std::make_unique<ui::DeferredAttachment> (param, [l, &param] (float)
                                                                {
                                                                    // Typed text stays until it is committed.
                                                                    if (! l->isBeingEdited())
                                                                        l->setText (param.getCurrentValueAsText(), juce::dontSendNotification); });
    // Fills the label now, before any value change has fired the callback.
    attachment->sendInitialUpdate();

    // textToValue is copied into the callback below, so the fallback must be set first.
    if (! textToValue)
        textToValue = ui::readTypedNumber;

    l->onTextChange = [l, &param, textToValue]
    {
        // Text without a number leaves the value as it was, and shows it again.
        if (! ui::setTypedValue (param, textToValue (l->getText())))
            l->setText (param.getCurrentValueAsText(), juce::dontSendNotification);
    };

    valueLabelAttachments.push_back (std::move (attachment));
    ownedLabels.push_back (std::move (label));
    // 8 is only a default; setUpKnobs sets its own offset for each label it adds.
    valueLabels.push_back ({ l, &slider, 8 });
    return l;
}

void OrvoAudioProcessorEditor::setUpKnobs()
{
    // Same order as rangeKnobs: indices 0–3 belong to scale A and 4–7 to scale B, in the order
    // octave min, octave max, velocity min, velocity max that layoutScaleSection expects.
    static const char* const rangeIds[] = { "aOctMin", "aOctMax", "aVelMin", "aVelMax", "bOctMin", "bOctMax", "bVelMin", "bVelMax" };

    for (size_t i = 0; i < rangeKnobs.size(); ++i)
        setupRangeKnob (rangeKnobs[i], rangeIds[i], i < 4 ? ui::accentColourA : ui::accentColourB);

    const auto timingFill = ui::textColour.withAlpha (0.9f);

    // These two pass through setupBarSlider for its colours and its attachment; the loop below
    // then turns them rotary.
    setupBarSlider (intervalFreeKnob, "intervalFree", ui::textColour.withAlpha (0.6f));
    setupBarSlider (lengthFreeKnob, "lengthFree", ui::textColour.withAlpha (0.6f));

    // The bar colours stay, unseen on a rotary knob.
    for (auto* knob : { &intervalFreeKnob, &lengthFreeKnob })
        makeRotaryKnob (*knob, timingFill, timingArea);

    const std::pair<juce::Slider*, const char*> sweepKnobs[] = { { &sweepBarsKnob, "morphDurBars" }, { &sweepTimeKnob, "morphDurFree" } };
    for (const auto& [knob, id] : sweepKnobs)
    {
        makeRotaryKnob (*knob, ui::morphColour, morphArea);
        attachSlider (*knob, id);
    }

    sweepBarsKnob.textFromValueFunction = [] (double value)
    {
        // The singular is used only when the name is exactly "1", so "1" reads "1 bar" and "2"
        // reads "2 bars".
        const auto& name = sweepBarNames[clampedIndex (value, sweepBarNames.size())];
        return name + (name == "1" ? " bar" : " bars");
    };
    // The text function is set after the attachment, so the text already shown came from the
    // default formatter and must be rebuilt.
    sweepBarsKnob.updateText();
    sweepTimeKnob.textFromValueFunction = [] (double value)
    { return formatDuration ((float) value); };
    sweepTimeKnob.updateText();

    for (size_t i = 0; i < rangeKnobs.size(); ++i)
    {
        auto* label = addValueLabel (rangeKnobs[i], rangeIds[i], {});
        (i < 4 ? scaleComponentsA : scaleComponentsB).push_back (label);
    }

    // At this point valueLabels holds only the eight range labels; each label added below sets its
    // own offset.
    for (auto& entry : valueLabels)
        entry.yOffset = 10;

    intervalFreeLabel = addValueLabel (intervalFreeKnob, "intervalFree", timeTextToValue);
    valueLabels.back().yOffset = 16;
    lengthFreeLabel = addValueLabel (lengthFreeKnob, "lengthFree", timeTextToValue);
    valueLabels.back().yOffset = 16;
    sweepTimeLabel = addValueLabel (sweepTimeKnob, "morphDurFree", timeTextToValue);
    valueLabels.back().yOffset = 10;

    // updateModeVisibility shows these labels only while their knob's mode is active.
    for (auto* label : { intervalFreeLabel, lengthFreeLabel, sweepTimeLabel })
        label->setVisible (false);

    setupBarSlider (tempoSlider, "internalTempo", ui::ledColour);
    tempoSlider.setComponentID ("bpm");
    // A bar slider without a text box outlines its whole square bounds; the screen has round corners.
    tempoSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    tempoSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    tempoSlider.textFromValueFunction = [] (double value)
    { return juce::String (juce::roundToInt (value)) + " BPM"; };
    // Rebuilds the text now that the "BPM" formatter replaces the default one.
    tempoSlider.updateText();

    const std::pair<juce::Slider*, const char*> syncKnobs[] = { { &intervalSyncKnob, "intervalSync" }, { &lengthSyncKnob, "lengthSync" } };
    for (const auto& [knob, id] : syncKnobs)
    {
        makeRotaryKnob (*knob, timingFill, timingArea);
        attachSlider (*knob, id);
        knob->textFromValueFunction = [] (double value)
        { return syncDivisionLabels()[clampedIndex (value, syncDivisionLabels().size())]; };
        // Without this call, the knob would keep the text made before its formatter was set.
        knob->updateText();
    }

    // The empty lists make both boxes take their parameter's choices.
    setupRootSelector (rootSelectorA, "aRoot", {});
    setupRootSelector (rootSelectorB, "bRoot", {});
}
