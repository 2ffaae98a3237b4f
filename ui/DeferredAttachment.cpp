/*
 * Binds widgets to parameters without posting a message per change. As the parameter's listener, a
 * change made on the message thread calls onChange at once, while a change from another thread
 * only sets an atomic flag that update() reads and clears. Widget edits go to the host through
 * begin, set and end gesture calls. ChoiceBoxAttachment and SwitchAttachment each wrap one
 * binding, convert between value and widget, and raise ignoreCallbacks while they set the widget,
 * so that their own change is not sent back as a gesture.
 */
#include "ui/DeferredAttachment.h"

namespace ui
{
DeferredAttachment::DeferredAttachment (juce::RangedAudioParameter& p, std::function<void (float)> callback) :
    parameter (p),
    onChange (std::move (callback))
{
    // The listener is removed only in the destructor, so the parameter must outlive this binding.
    parameter.addListener (this);
}

DeferredAttachment::~DeferredAttachment()
{
    parameter.removeListener (this);
}

void DeferredAttachment::sendInitialUpdate()
{
    // Clears any pending mark, so the next update does not show the same value a second time.
    changedElsewhere.store (false);
    show();
}

bool DeferredAttachment::update()
{
    // exchange reads and clears in one step. A change that lands after it is marked for the next
    // update.
    if (! changedElsewhere.exchange (false))
        return false;

    show();
    return true;
}

void DeferredAttachment::show()
{
    if (onChange != nullptr)
        onChange (parameter.convertFrom0to1 (parameter.getValue()));
}

void DeferredAttachment::parameterValueChanged (int, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Shown now: a later update has nothing older to show.
        changedElsewhere.store (false);
        show();
        return;
    }

    changedElsewhere.store (true);
}

void DeferredAttachment::setValueAsCompleteGesture (float value)
{
    const auto normalised = parameter.convertTo0to1 (value);
    // The normalised values are compared exactly, and an equal value sends no gesture at all.
    if (parameter.getValue() == normalised)
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void DeferredAttachment::beginGesture()
{
    parameter.beginChangeGesture();
}

void DeferredAttachment::setValueAsPartOfGesture (float value)
{
    const auto normalised = parameter.convertTo0to1 (value);
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

void DeferredAttachment::endGesture()
{
    parameter.endChangeGesture();
}

//==============================================================================
ChoiceBoxAttachment::ChoiceBoxAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::ComboBox& comboBox) :
    box (comboBox)
{
    // For an unknown id, no binding or listener is made and update() returns false.
    if (auto* parameter = state.getParameter (parameterId))
    {
        attachment = std::make_unique<DeferredAttachment> (*parameter, [this] (float value)
                                                           { show (value); });
        attachment->sendInitialUpdate();
        box.addListener (this);
    }
}

ChoiceBoxAttachment::~ChoiceBoxAttachment()
{
    box.removeListener (this);
}

void ChoiceBoxAttachment::show (float value)
{
    // The normalised value is spread over the items and rounded. With 3 items, 0.5 gives index 1
    // and 0.8 gives 2 (1.6 rounds up).
    const auto index = juce::roundToInt (attachment->getParameter().convertTo0to1 (value) * (float) (box.getNumItems() - 1));
    if (index == box.getSelectedItemIndex())
        return;

    // The box notifies synchronously, so the flag must still be set when comboBoxChanged runs.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    box.setSelectedItemIndex (index, juce::sendNotificationSync);
}

void ChoiceBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (ignoreCallbacks || attachment == nullptr)
        return;

    const auto items = box.getNumItems();
    // With one item or none, the value is 0. With 4 items, index 2 becomes 2/3.
    const auto normalised = items > 1 ? (float) box.getSelectedItemIndex() / (float) (items - 1) : 0.0f;
    attachment->setValueAsCompleteGesture (attachment->getParameter().convertFrom0to1 (normalised));
}

//==============================================================================
SwitchAttachment::SwitchAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Button& b) :
    button (b),
    attachment (*state.getParameter (parameterId), [this] (float value)
                { show (value); })
{
    attachment.sendInitialUpdate();
    button.addListener (this);
}

SwitchAttachment::~SwitchAttachment()
{
    button.removeListener (this);
}

void SwitchAttachment::show (float value)
{
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    // Values from 0.5 upward switch the button on.
    button.setToggleState (value >= 0.5f, juce::sendNotificationSync);
}

void SwitchAttachment::buttonClicked (juce::Button*)
{
    // The button's new toggle state is sent as 1 or 0.
    if (! ignoreCallbacks)
        attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}
} // namespace ui
