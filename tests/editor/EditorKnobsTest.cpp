#include "tests/editor/EditorTestSupport.h"
#include "tests/ui/DisplayTestSupport.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// Every field that takes typed text: the editor's value labels and the output panel's transpose.
juce::Label& typedField (OrvoAudioProcessorEditor& e, const juce::String& parameterId)
{
    if (parameterId == "transpose")
        return e.outputPanel.getTransposeLabel();
    if (parameterId == "intervalFree")
        return *e.intervalFreeLabel;
    if (parameterId == "lengthFree")
        return *e.lengthFreeLabel;
    if (parameterId == "morphDurFree")
        return *e.sweepTimeLabel;

    static const juce::StringArray rangeIds { "aOctMin", "aOctMax", "aVelMin", "aVelMax", "bOctMin", "bOctMax", "bVelMin", "bVelMax" };
    return *e.valueLabels[(size_t) rangeIds.indexOf (parameterId)].label;
}

// What the field shows for the parameter's value.
juce::String shownText (OrvoAudioProcessor& p, const juce::String& parameterId)
{
    if (parameterId == "transpose")
        return juce::String (juce::roundToInt (getPlainValue (p, parameterId))) + " st";
    return p.parameters.getParameter (parameterId)->getCurrentValueAsText();
}
// Half a step of the text's last digit, in plain units (seconds for the times): how far the value
// behind a text may lie from what the text says.
float textResolution (const juce::String& text)
{
    const auto number = text.upToFirstOccurrenceOf (" ", false, false);
    const auto decimals = number.containsChar ('.') ? number.fromFirstOccurrenceOf (".", false, false).length() : 0;
    const auto unit = text.endsWith (" ms") ? 0.001f : text.endsWith (" min") ? 60.0f
                                                                              : 1.0f;
    return 0.5f * std::pow (10.0f, (float) -decimals) * unit;
}
} // namespace

// Typed text as musicians type it and as the labels write it. A number, however large, lands on
// the nearer end of the range; text without a digit leaves the value as it was and sends no
// gesture. "1e3" is a number (1000, in seconds for the time fields), not the digits 1 and 3.
TEST (EditorKnobs, TypedTextSetsTheValueOrLeavesIt)
{
    struct Case
    {
        const char* field;
        float before;
        const char* typed;
        std::optional<float> after; // nothing: unchanged
    };

    // Pasted text of any length is read in one pass.
    const auto pastedDigits = std::string (200000, '9');
    const auto pastedExponent = "1e" + std::string (200000, '9');

    const Case cases[] = {
        // Times, in seconds: the note rate and length run 0.01 to 60 s, the sweep 1 to 36000 s.
        { "intervalFree", 0.5f, "250 ms", 0.25f },
        { "intervalFree", 0.5f, "250ms", 0.25f },
        { "intervalFree", 0.5f, "0.25 s", 0.25f },
        { "intervalFree", 0.5f, "0,25", 0.25f },
        { "intervalFree", 0.5f, "1.5", 1.5f },
        { "intervalFree", 0.5f, "2 min", 60.0f },
        { "intervalFree", 0.5f, "1e3", 60.0f },
        { "intervalFree", 0.5f, "1e3 ms", 1.0f },
        { "intervalFree", 0.5f, "2.5e-1", 0.25f },
        { "intervalFree", 0.5f, "5 msec", 0.01f },
        { "intervalFree", 0.5f, "-3", 0.01f },
        { "intervalFree", 0.5f, "1e999", 60.0f },
        { "intervalFree", 0.5f, "", {} },
        { "intervalFree", 0.5f, "fast", {} },
        { "intervalFree", 0.5f, "nan", {} },
        { "intervalFree", 0.5f, "inf", {} },
        { "lengthFree", 0.25f, "750 ms", 0.75f },
        { "morphDurFree", 30.0f, "2 Min", 120.0f },
        { "morphDurFree", 30.0f, "1.5 min", 90.0f },
        { "morphDurFree", 30.0f, "90", 90.0f },
        { "morphDurFree", 30.0f, "1e3", 1000.0f },
        { "morphDurFree", 30.0f, "99999999999999999999", 36000.0f },
        { "morphDurFree", 30.0f, "-99999999999999999999", 1.0f },
        { "morphDurFree", 30.0f, "soon", {} },
        // Octave and velocity ranges.
        { "aVelMax", 100.0f, "64", 64.0f },
        { "aVelMax", 100.0f, "99.6", 100.0f },
        { "aVelMax", 100.0f, "3000000000", 127.0f },
        { "aVelMax", 100.0f, "1e3", 127.0f },
        { "aVelMax", 100.0f, "-5", 0.0f },
        { "aVelMax", 100.0f, "", {} },
        { "aVelMax", 100.0f, "nan", {} },
        { "bOctMin", 3.0f, "9", 8.0f },
        { "bOctMin", 3.0f, "abc", {} },
        // Transpose, -24 to 24 semitones.
        { "transpose", 3.0f, "+7 st", 7.0f },
        { "transpose", 3.0f, "-5 semitones", -5.0f },
        { "transpose", 3.0f, "-30", -24.0f },
        { "transpose", 3.0f, "99999999999999999999", 24.0f },
        { "transpose", 3.0f, "-99999999999999999999", -24.0f },
        { "transpose", 3.0f, "abc", {} },
        { "transpose", 3.0f, "", {} },
        { "transpose", 3.0f, pastedDigits.c_str(), 24.0f },
        { "aVelMin", 50.0f, pastedExponent.c_str(), 127.0f },
    };

    EditorRig rig (standalone);
    auto& p = *rig.processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.field) + " \"" + c.typed + "\"");
        setPlainValue (p, c.field, c.before);
        uitest::HostRecorder host (p);

        typeInto (typedField (*rig.editor, c.field), c.typed);

        const auto expected = c.after.value_or (c.before);
        EXPECT_NEAR (getPlainValue (p, c.field), expected, 1.0e-4f * juce::jmax (1.0f, std::abs (expected)));
        EXPECT_EQ (typedField (*rig.editor, c.field).getText(), shownText (p, c.field));

        if (c.after)
        {
            ASSERT_EQ (host.events.size(), 3);
            EXPECT_EQ (host.events[0], "begin " + juce::String (c.field));
            EXPECT_EQ (host.events[2], "end " + juce::String (c.field));
        }
        else
        {
            EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
        }
    }
}

// Whatever text a field writes, typed back it gives the value it stands for, as near as the text
// tells it.
TEST (EditorKnobs, EveryValueTextTypedBackGivesItsValue)
{
    EditorRig rig (standalone);
    auto& p = *rig.processor;
    const char* const fields[] = { "intervalFree", "lengthFree", "morphDurFree", "aOctMin", "aVelMax", "bOctMax", "bVelMin", "transpose" };

    for (const auto* field : fields)
    {
        auto& parameter = *p.parameters.getParameter (field);
        const auto& range = parameter.getNormalisableRange();
        // Each step of a stepped parameter; 400 points along a continuous one, and its ends.
        const auto steps = range.interval > 0.0f ? juce::roundToInt ((range.end - range.start) / range.interval) : 400;

        parameter.setValueNotifyingHost (0.0f);
        const auto startText = shownText (p, field);

        for (int i = 0; i <= steps; ++i)
        {
            parameter.setValueNotifyingHost ((float) i / (float) steps);
            const auto text = shownText (p, field);
            const auto value = getPlainValue (p, field);

            // From another value: a label commits only text that differs from what it shows.
            parameter.setValueNotifyingHost (text == startText ? 1.0f : 0.0f);
            typeInto (typedField (*rig.editor, field), text);

            EXPECT_NEAR (getPlainValue (p, field), value, textResolution (text) + 1.0e-5f * value) << field << " \"" << text << "\"";
        }
    }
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

    // No digits: the value stays, and so does the host's view of it.
    typeInto (*e.sweepTimeLabel, "soon");
    EXPECT_NEAR (getPlainValue (p, "morphDurFree"), 120.0f, 0.01f);
    EXPECT_EQ (e.sweepTimeLabel->getText(), "2.0 min");
    EXPECT_EQ (host.begins, 1);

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

// A host that closes the window while a knob is held must still see the end of every gesture it
// saw begin, or it keeps the parameter in touch mode.
TEST (EditorKnobs, EveryGestureEndsWhenTheWindowClosesMidDrag)
{
    EditorRig rig (standalone);
    auto& e = *rig.editor;
    uitest::HostRecorder host (*rig.processor);

    std::vector<juce::Component*> held { &e.intervalSyncKnob, &e.lengthSyncKnob, &e.intervalFreeKnob, &e.lengthFreeKnob, &e.sweepBarsKnob, &e.sweepTimeKnob, &e.tempoSlider, &e.outputPanel.getLevelSlider(), &e.outputPanel.getTransposeSlider(), &e.morphBar };
    for (auto& knob : e.rangeKnobs)
        held.push_back (&knob);

    for (auto* control : held)
        control->mouseDown (uitest::mouseAt (*control, control->getLocalBounds().getCentre().toFloat()));

    rig.editor.reset();

    juce::StringArray opened, closed;
    for (const auto& event : host.events)
    {
        if (event.startsWith ("begin "))
            opened.add (event.substring (6));
        else if (event.startsWith ("end "))
            closed.add (event.substring (4));
    }

    EXPECT_EQ (opened.size(), (int) held.size()) << host.events.joinIntoString (", ");
    opened.sort (false);
    closed.sort (false);
    EXPECT_EQ (closed.joinIntoString (", "), opened.joinIntoString (", "));
}

// The values under the knobs show in the size and weight of the values drawn beside them: the
// note rate in Free mode as the note length's division below it, the transpose as the level.
TEST (EditorKnobs, ValueLabelsShowInTheSizeAndWeightOfTheValuesBesideThem)
{
    EditorRig rig (standalone);
    auto& e = *rig.editor;
    setPlainValue (*rig.processor, "intervalMode", 1.0f);
    setPlainValue (*rig.processor, "intervalFree", 0.5f);
    setPlainValue (*rig.processor, "lengthSync", 6.0f);
    rig.tick();
    // The rate keys' light settles on "Free" before the picture, as a musician would see it.
    for (int frame = 0; frame < 10; ++frame)
        e.intervalModeSelector.animator.timerCallback();
    e.setPaintCaching (false);

    juce::Image canvas (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    displaytest::TextRecorder recorder (canvas);
    {
        juce::Graphics g (recorder);
        e.paintEntireComponent (g, true);
    }
    savePng (canvas, juce::File (ORVO_SCREENSHOT_DIR).getChildFile ("editor-free-rate.png"));

    // Blanks are not drawn: "500 ms" reads back as "500ms".
    const auto runs = recorder.runs();
    const auto fontOf = [&runs] (const juce::String& text)
    {
        const auto found = std::find_if (runs.begin(), runs.end(), [&text] (const auto& run)
                                         { return run.text == text; });
        return found != runs.end() ? std::optional<juce::Font> (found->font) : std::nullopt;
    };

    const auto rate = fontOf ("500ms"), length = fontOf ("1/16note"), transpose = fontOf ("0st"), level = fontOf ("0.0dB");
    ASSERT_TRUE (rate && length && transpose && level);
    EXPECT_EQ (rate->getHeight(), length->getHeight());
    EXPECT_EQ (rate->isBold(), length->isBold());
    EXPECT_EQ (transpose->getHeight(), level->getHeight());
    EXPECT_EQ (transpose->isBold(), level->isBold());

    // Every value label alike, also while it is typed into.
    for (const auto& entry : e.valueLabels)
    {
        const auto font = entry.label->getLookAndFeel().getLabelFont (*entry.label);
        EXPECT_EQ (font.getHeight(), length->getHeight());
        EXPECT_TRUE (font.isBold());
    }
}

// The tempo screen's round corners show the panel behind them, with no square outline around.
TEST (EditorKnobs, TempoScreenHasNoSquareOutline)
{
    EditorRig rig (standalone);
    auto& tempo = rig.editor->tempoSlider;
    const auto image = uitest::snapshot (tempo);
    const auto w = tempo.getWidth(), h = tempo.getHeight();

    for (const auto& corner : { juce::Point<int> (0, 0), { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
        EXPECT_EQ ((int) image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();

    // The screen itself is there, just inside.
    EXPECT_EQ ((int) image.getPixelAt (w / 2, 2).getAlpha(), 255);
}
