#include "engine/HostParameterRefresh.h"

HostParameterRefresh::HostParameterRefresh (juce::AudioProcessor& processorToAnnounce) :
    shared (std::make_shared<Shared>())
{
    shared->processor = &processorToAnnounce;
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
    if (! shared->processed.load (std::memory_order_relaxed))
        shared->processed.store (true);
}

void HostParameterRefresh::stateRestored() noexcept
{
    shared->restored.store (true);
}

void HostParameterRefresh::cancel()
{
    const std::lock_guard<std::mutex> lock (shared->mutex);
    shared->processor = nullptr;
}

void HostParameterRefresh::refreshWhenRunning (std::shared_ptr<Shared> state, int attemptsLeft)
{
    {
        const std::lock_guard<std::mutex> lock (state->mutex);

        if (state->processor == nullptr || state->restored.load())
            return;

        if (state->processed.load())
        {
            // On the message thread the VST3 wrapper passes each value on as an edit from the
            // plug-in (performEdit), which hosts take into their controls.
            for (auto* parameter : state->processor->getParameters())
                parameter->sendValueChangedMessageToListeners (parameter->getValue());

            return;
        }
    }

    if (attemptsLeft > 0)
        juce::Timer::callAfterDelay (100, [state, attemptsLeft]
                                     { refreshWhenRunning (state, attemptsLeft - 1); });
}
