#include "engine/HostParameterRefresh.h"

#include <cmath>

namespace
{
constexpr juce::uint32 guardMinimumMs = 2000;
constexpr juce::uint32 guardMaximumMs = 60000;
constexpr juce::uint32 guardMinimumBlocks = 8;
constexpr float noValue = -1.0f;

bool sameValue (float a, float b) noexcept
{
    return std::abs (a - b) <= 1.0e-6f;
}
} // namespace

HostParameterRefresh::HostParameterRefresh (juce::AudioProcessor& processorToAnnounce) :
    processor (processorToAnnounce),
    shared (std::make_shared<Shared> (processorToAnnounce.getParameters().size()))
{
    shared->processor = &processorToAnnounce;
    processorToAnnounce.addListener (shared.get());
}

HostParameterRefresh::~HostParameterRefresh()
{
    cancel();
}

void HostParameterRefresh::requestOnce()
{
    if (requested.exchange (true))
        return;

    // The callbacks hold their own reference, so they stay safe when this object is gone first.
    juce::MessageManager::callAsync ([state = shared]
                                     { refreshWhenRunning (state, 600); });
}

void HostParameterRefresh::blockProcessed() noexcept
{
    shared->blocks.fetch_add (1, std::memory_order_relaxed);

    if (! shared->retellPending.exchange (false))
        return;

    // Outside the wrapper's own handling of the host's edits, so the host hears these: off the
    // message thread the VST3 wrapper reports them with this block's output.
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size() && i < (int) shared->slots.size(); ++i)
        if (shared->slots[(size_t) i].retell.exchange (false))
            shared->tell (*parameters[i], parameters[i]->getValue(), shared->slots[(size_t) i].retold);
}

void HostParameterRefresh::restoreStarting() noexcept
{
    shared->restored.store (true);
    // The restore's own values are no edits coming back.
    shared->guardArmed.store (false);
}

void HostParameterRefresh::restoreFinished()
{
    // Pairs with refreshWhenRunning: either the refresh sees the restore and tells nothing, or
    // this sees the values it tells.
    if (! shared->told.load())
        return;

    const auto& parameters = processor.getParameters();
    auto anyGuarded = false;

    for (int i = 0; i < parameters.size() && i < (int) shared->slots.size(); ++i)
    {
        auto& slot = shared->slots[(size_t) i];
        const auto value = parameters[i]->getValue();
        const auto told = slot.told.load(), retold = slot.retold.load();
        const auto stale = (told != noValue && ! sameValue (told, value))
                           || (retold != noValue && ! sameValue (retold, value));

        slot.restored.store (value);
        slot.guarded.store (stale);
        anyGuarded = anyGuarded || stale;
    }

    if (! anyGuarded)
        return;

    shared->guardStartMs.store (juce::Time::getMillisecondCounter());
    shared->guardBlocks.store (shared->blocks.load());
    shared->guardArmed.store (true);
}

void HostParameterRefresh::cancel()
{
    const std::lock_guard<std::mutex> lock (shared->mutex);

    if (shared->processor != nullptr)
        shared->processor->removeListener (shared.get());

    shared->processor = nullptr;
}

bool HostParameterRefresh::Shared::guardOpen() const noexcept
{
    const auto elapsed = juce::Time::getMillisecondCounter() - guardStartMs.load();

    if (elapsed >= guardMaximumMs)
        return false;

    return elapsed < guardMinimumMs || blocks.load() - guardBlocks.load() < guardMinimumBlocks;
}

void HostParameterRefresh::Shared::audioProcessorParameterChanged (juce::AudioProcessor* changed, int index, float newValue)
{
    // The values told come through here too: before a restore the guard is not armed, and after
    // it only the restored values are told again. No thread-local flag: in a loaded module its
    // first use on a host's thread can allocate.
    if (! guardArmed.load() || index < 0 || index >= (int) slots.size())
        return;

    auto& slot = slots[(size_t) index];
    const auto restoredValue = slot.restored.load();

    if (! slot.guarded.load() || sameValue (newValue, restoredValue) || ! guardOpen())
        return;

    // A host may hand the same edit back twice (to the processor and to the controller), so the
    // guard stays while it is open; any other value is the host's own.
    if (sameValue (newValue, slot.told.load()) || sameValue (newValue, slot.retold.load()))
    {
        changed->getParameters()[index]->setValueNotifyingHost (restoredValue);
        slot.retell.store (true);
        retellPending.store (true);
    }
}

void HostParameterRefresh::Shared::tell (juce::AudioProcessorParameter& parameter, float value, std::atomic<float>& record)
{
    // Recorded before it goes out, so that a restore from now on guards against it.
    record.store (value);

    // On the message thread the VST3 wrapper passes the value on as an edit from the plug-in
    // (performEdit), which hosts take into their controls and hand back to the processor; on the
    // audio thread it reports it with the block's output, which hosts only show.
    parameter.sendValueChangedMessageToListeners (value);
}

void HostParameterRefresh::refreshWhenRunning (std::shared_ptr<Shared> state, int attemptsLeft)
{
    {
        const std::lock_guard<std::mutex> lock (state->mutex);

        if (state->processor == nullptr || state->restored.load())
            return;

        if (state->blocks.load() > 0)
        {
            const auto& parameters = state->processor->getParameters();

            for (int i = 0; i < parameters.size() && i < (int) state->slots.size(); ++i)
                state->slots[(size_t) i].told.store (parameters[i]->getValue());

            // Pairs with restoreFinished: a restore that began meanwhile hears nothing.
            state->told.store (true);

            if (state->restored.load())
                return;

            for (int i = 0; i < parameters.size() && i < (int) state->slots.size(); ++i)
            {
                auto& slot = state->slots[(size_t) i];
                state->tell (*parameters[i], slot.told.load(), slot.told);
            }

            return;
        }
    }

    if (attemptsLeft > 0)
        juce::Timer::callAfterDelay (100, [state, attemptsLeft]
                                     { refreshWhenRunning (state, attemptsLeft - 1); });
}
