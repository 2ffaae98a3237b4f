#include "tests/editor/EditorTestSupport.h"

using namespace editortest;

namespace
{
// Types text into a value label and commits it, as a double-click, typing and leaving the field do.
void typeInto (juce::Label& label, const juce::String& text)
{
    label.showEditor();
    auto* field = label.getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    field->setText (text, false);
    label.hideEditor (false);
}
} // namespace

TEST (EditorKnobs, TimeTextReadsSecondsOrMinutes)
{
    const std::pair<const char*, double> cases[] = {
        { "90", 90.0 },
        { "1.5 min", 90.0 },
        { "2MIN", 120.0 },
        { "2 Min", 120.0 },
        { "-3", 3.0 },
        { "0.25 s", 0.25 },
        { "fast", 0.0 },
        { "", 0.0 },
    };

    for (const auto& [text, seconds] : cases)
        EXPECT_DOUBLE_EQ (OrvoAudioProcessorEditor::timeTextToValue (text), seconds) << text;
}

TEST (EditorKnobs, KnobsShowTheirValueTexts)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;
    auto& p = *rig.processor;

    // The bar counts: singular for one bar only.
    EXPECT_EQ (e.sweepBarsKnob.getTextFromValue (0.0), "1 bar");
    EXPECT_EQ (e.sweepBarsKnob.getTextFromValue (1.0), "2 bars");
    EXPECT_EQ (e.sweepBarsKnob.getTextFromValue (99.0), e.sweepBarsKnob.getTextFromValue (e.sweepBarsKnob.getMaximum()));
    EXPECT_EQ (e.sweepTimeKnob.getTextFromValue (90.0), "1.5 min");
    EXPECT_EQ (e.intervalSyncKnob.getTextFromValue (0.0), "4 bars");
    EXPECT_EQ (e.intervalSyncKnob.getTextFromValue (4.0), "1/4 note");
    EXPECT_EQ (e.lengthSyncKnob.getTextFromValue (9.0), "1/128 note");
    EXPECT_EQ (e.tempoSlider.getTextFromValue (119.6), "120 BPM");
    EXPECT_EQ (e.tempoSlider.getComponentID(), "bpm");

    for (auto* knob : { &e.rangeKnobs[0], &e.intervalFreeKnob, &e.sweepTimeKnob, &e.lengthSyncKnob })
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_NEAR (knob->getRotaryParameters().startAngleRadians, 3.926991f, 1e-5f);
        EXPECT_NEAR (knob->getRotaryParameters().endAngleRadians, 8.639380f, 1e-5f);
    }

    // The labels show the parameter's own text, and follow it.
    ASSERT_EQ (e.valueLabels.size(), 11u);
    setPlainValue (p, "aVelMax", 97.0f);
    EXPECT_EQ (e.valueLabels[3].label->getText(), p.parameters.getParameter ("aVelMax")->getCurrentValueAsText());
    EXPECT_EQ (e.scaleComponentsA.size(), 4u);
    EXPECT_EQ (e.scaleComponentsB[0], e.valueLabels[4].label);
    setPlainValue (p, "morphDurFree", 90.0f);
    EXPECT_EQ (e.sweepTimeLabel->getText(), "1.5 min");

    // The range knobs move their parameters.
    e.rangeKnobs[5].setValue (4.0);
    dispatchMessages();
    EXPECT_EQ (getPlainValue (p, "bOctMax"), 4.0f);
}

TEST (EditorKnobs, TypedValuesAreOneGestureSnappedToTheRange)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;
    auto& p = *rig.processor;

    struct Recorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
        int begins = 0, ends = 0, changes = 0;
    } host;
    p.addListener (&host);

    typeInto (*e.sweepTimeLabel, "2 Min");
    EXPECT_NEAR (getPlainValue (p, "morphDurFree"), 120.0f, 0.01f);
    EXPECT_EQ (e.sweepTimeLabel->getText(), "2.0 min");
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (host.changes, 1);

    // No digits: 0 s, snapped up to the range's start.
    typeInto (*e.sweepTimeLabel, "soon");
    EXPECT_NEAR (getPlainValue (p, "morphDurFree"), 1.0f, 1e-4f);

    // Beyond the range: clamped.
    typeInto (*e.sweepTimeLabel, "9999 min");
    EXPECT_NEAR (getPlainValue (p, "morphDurFree"), 36000.0f, 0.5f);

    typeInto (*e.intervalFreeLabel, "1.5");
    EXPECT_NEAR (getPlainValue (p, "intervalFree"), 1.5f, 0.01f);

    // A range knob's label reads the text as its parameter does.
    typeInto (*e.valueLabels[2].label, "64");
    EXPECT_EQ (getPlainValue (p, "aVelMin"), 64.0f);

    p.removeListener (&host);
}

TEST (EditorKnobs, AutomationDoesNotOverwriteALabelBeingEdited)
{
    EditorRig rig (vst3);
    auto& label = *rig.editor->valueLabels[0].label;
    auto& p = *rig.processor;

    const auto before = label.getText();
    label.showEditor();
    label.getCurrentTextEditor()->setText ("5", false);

    setPlainValue (p, "aOctMin", 1.0f);
    EXPECT_TRUE (label.isBeingEdited());
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "5");
    EXPECT_EQ (label.getText(), before);

    label.hideEditor (false);
    EXPECT_EQ (getPlainValue (p, "aOctMin"), 5.0f);
    EXPECT_EQ (label.getText(), p.parameters.getParameter ("aOctMin")->getCurrentValueAsText());
}
