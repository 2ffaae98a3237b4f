#include "ui/DeferredAttachment.h"
#include "engine/Parameters.h"
#include "tests/support/AllocationCounter.h"
#include "tests/ui/ControlTestSupport.h"
#include "ui/KnobAttachment.h"

#include <gtest/gtest.h>

#include <thread>

// A host's automation arrives on its audio thread, up to every block: the bindings only note it,
// and the window's refresh shows the latest value once.

namespace
{
// Sets the parameter to each plain value in turn from a thread of its own, as a host's audio
// thread does, and waits for it.
void automateFromAnotherThread (OrvoAudioProcessor& processor, const juce::String& id, const std::vector<float>& plainValues)
{
    std::thread host ([&]
                      {
        for (auto v : plainValues)
            setPlainValue (processor, id, v); });
    host.join();
}
} // namespace

TEST (DeferredAttachment, ChangesOffTheMessageThreadWaitForUpdateAndShowOnlyTheLatest)
{
    auto processor = uitest::makeControlProcessor();
    std::vector<float> shown;
    ui::DeferredAttachment attachment (*processor->parameters.getParameter ("morphPos"), [&] (float v)
                                       { shown.push_back (v); });

    // On the host's audio thread a change only marks the binding: nothing is allocated there.
    std::size_t allocations = 1;
    std::thread host ([&]
                      {
        auto* parameter = processor->parameters.getParameter ("morphPos");
        const auto normalised = parameter->convertTo0to1 (40.0f);
        AllocationCounter counter;
        for (auto v : { 0.1f, 0.2f, 0.3f })
            parameter->setValueNotifyingHost (v);
        parameter->setValueNotifyingHost (normalised);
        allocations = counter.count(); });
    host.join();
    EXPECT_EQ (allocations, 0u);

    // No message is posted per change either: delivering messages shows nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (shown.empty());

    EXPECT_TRUE (attachment.update());
    EXPECT_EQ (shown, std::vector<float> { 40.0f });
    EXPECT_FALSE (attachment.update()) << "nothing new since";

    // A change on the message thread (a click, a host editing from its window) shows at once.
    setPlainValue (*processor, "morphPos", 55.0f);
    EXPECT_EQ (shown.back(), 55.0f);
    EXPECT_FALSE (attachment.update());
}

TEST (DeferredAttachment, EachWidgetKeepsItsValueUntilItsOwnersUpdate)
{
    auto processor = uitest::makeControlProcessor();
    juce::Slider knob;
    juce::ComboBox box;
    box.addItemList (noteNames, 1);
    juce::ToggleButton button;
    button.setClickingTogglesState (true);

    ui::KnobAttachment knobAttachment (processor->parameters, "aVelMax", knob);
    ui::ChoiceBoxAttachment boxAttachment (processor->parameters, "aRoot", box);
    ui::SwitchAttachment switchAttachment (processor->parameters, "freeze", button);

    struct Case
    {
        const char* id;
        std::vector<float> values;
        std::function<float()> shown;
        std::function<bool()> update;
    };
    const Case cases[] = {
        { "aVelMax", { 30.0f, 64.0f, 90.0f }, [&]
          { return (float) knob.getValue(); },
          [&]
          { return knobAttachment.update(); } },
        { "aRoot", { 3.0f, 5.0f, 7.0f }, [&]
          { return (float) box.getSelectedItemIndex(); },
          [&]
          { return boxAttachment.update(); } },
        { "freeze", { 1.0f, 0.0f, 1.0f }, [&]
          { return button.getToggleState() ? 1.0f : 0.0f; },
          [&]
          { return switchAttachment.update(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto before = c.shown();
        automateFromAnotherThread (*processor, c.id, c.values);
        EXPECT_EQ (c.shown(), before);

        EXPECT_TRUE (c.update());
        EXPECT_EQ (c.shown(), c.values.back());
    }

    // The widget's own changes reach the parameter as they did through the framework's bindings.
    knob.setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (getPlainValue (*processor, "aVelMax"), 12.0f);
    box.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (getPlainValue (*processor, "aRoot"), 2.0f);
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (getPlainValue (*processor, "freeze"), 0.0f);
}
