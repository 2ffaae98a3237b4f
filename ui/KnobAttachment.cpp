/*
 * Binds a slider to one parameter through a DeferredAttachment. The constructor gives the slider
 * the parameter's texts, default and range, then shows the current value and starts listening.
 * Parameter values reach the slider through show, which raises ignoreCallbacks so the slider's
 * change callback does not send them back. The user's own moves go from sliderValueChanged to the
 * parameter, inside the gesture that the drag callbacks open and close. The destructor stops
 * listening and closes a gesture left open by a drag.
 */
#include "ui/KnobAttachment.h"

namespace ui
{
KnobAttachment::KnobAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Slider& sliderToUse) :
    slider (sliderToUse),
    attachment (*state.getParameter (parameterId), [this] (float value)
                { show (value); })
{
    // The slider works in the parameter's own units, so each text conversion passes through the
    // parameter's 0..1 value in one direction or the other.
    auto& param = attachment.getParameter();
    slider.valueFromTextFunction = [&param] (const juce::String& text)
    { return (double) param.convertFrom0to1 (param.getValueForText (text)); };
    slider.textFromValueFunction = [&param] (double value)
    { return param.getText (param.convertTo0to1 ((float) value), 0); };
    // A double-click returns the slider to the parameter's default, taken from 0..1 into its
    // units.
    slider.setDoubleClickReturnValue (true, param.convertFrom0to1 (param.getDefaultValue()));

    // The parameter's own mapping, over whatever range the slider is given.
    const auto range = param.getNormalisableRange();
    // Each lambda changes its own copy of the parameter's range, setting start and end to whatever
    // the slider passes. The parameter's mapping and snapping therefore still apply if the
    // slider's range is later changed.
    juce::NormalisableRange<double> sliderRange { (double) range.start,
                                                  (double) range.end,
                                                  [r = range] (double start, double end, double normalised) mutable
                                                  {
                                                      r.start = (float) start;
                                                      r.end = (float) end;
                                                      return (double) r.convertFrom0to1 ((float) normalised);
                                                  },
                                                  [r = range] (double start, double end, double value) mutable
                                                  {
                                                      r.start = (float) start;
                                                      r.end = (float) end;
                                                      return (double) r.convertTo0to1 ((float) value);
                                                  },
                                                  [r = range] (double start, double end, double value) mutable
                                                  {
                                                      r.start = (float) start;
                                                      r.end = (float) end;
                                                      return (double) r.snapToLegalValue ((float) value);
                                                  } };
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    // The first value goes through show before the listener is added. valueChanged is then called
    // by hand, because setValue sends nothing when the value is already the slider's.
    attachment.sendInitialUpdate();
    slider.valueChanged();
    slider.addListener (this);
}

KnobAttachment::~KnobAttachment()
{
    slider.removeListener (this);

    // The slider ends its drag only on the mouse release, and by then nothing listens.
    if (slider.getThumbBeingDragged() >= 0)
        attachment.endGesture();
}

void KnobAttachment::show (float value)
{
    // The notification is synchronous, so sliderValueChanged runs inside setValue while the flag
    // is still raised. The setter restores the flag's earlier value on leaving.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    slider.setValue (value, juce::sendNotificationSync);
}

void KnobAttachment::sliderValueChanged (juce::Slider*)
{
    // Values set by show are dropped here; every other change of the slider writes the parameter.
    if (! ignoreCallbacks)
        attachment.setValueAsPartOfGesture ((float) slider.getValue());
}
} // namespace ui
