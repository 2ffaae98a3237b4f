#include "engine/HostParameterRefresh.h"

#include <cmath>

namespace
{
constexpr float noValue = -1.0f;

bool sameValue (float a, float b) noexcept
{
    return std::abs (a - b) <= 1.0e-6f;
}

// Marks the calling thread's writes as the plug-in's own for the scope's life.
struct OwnEditScope
{
    explicit OwnEditScope (std::atomic<juce::Thread::ThreadID>& threadToSet) :
        thread (threadToSet),
        previous (threadToSet.exchange (juce::Thread::getCurrentThreadId()))
    {
    }

    ~OwnEditScope() { thread.store (previous); }

    std::atomic<juce::Thread::ThreadID>& thread;
    juce::Thread::ThreadID previous;
};
} // namespace

HostParameterRefresh::HostParameterRefresh (juce::AudioProcessor& processorToAnnounce, Clock clock) :
    processor (processorToAnnounce),
    shared (std::make_shared<Shared> (processorToAnnounce.getParameters().size(),
                                      clock ? std::move (clock) : Clock ([]
                                                                         { return juce::Time::getMillisecondCounter(); })))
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

void HostParameterRefresh::blockStarted() noexcept
{
    shared->blockThread.store (juce::Thread::getCurrentThreadId());
    shared->blocks.fetch_add (1);

    if (! shared->retellPending.exchange (false))
        return;

    // Outside the wrapper's own handling of the host's edits, so the host hears these: off the
    // message thread the VST3 wrapper reports them with this block's output, which hosts show
    // (and at most pass to the controller) rather than take as edits to hand back later.
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size() && i < (int) shared->slots.size(); ++i)
        if (shared->slots[(size_t) i].retell.exchange (false))
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}

void HostParameterRefresh::blockFinished() noexcept
{
    shared->blockThread.store (nullptr);
}

void HostParameterRefresh::restoreStarting() noexcept
{
    shared->restored.store (true);
    shared->guardArmed.store (false);

    for (auto& slot : shared->slots)
        slot.staleDuringRestore.store (false);

    // From here on an echo counts as landing during the restore.
    shared->restoreThread.store (juce::Thread::getCurrentThreadId());

    // What the restore leaves: the values of now, and whatever its own writes make of them.
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size() && i < (int) shared->slots.size(); ++i)
        shared->slots[(size_t) i].restored.store (parameters[i]->getValue());
}

void HostParameterRefresh::restoreFinished()
{
    // Pairs with refreshWhenRunning: either the refresh sees the restore and tells nothing, or
    // this sees that it told.
    if (! shared->told.load() || shared->retired.load())
    {
        shared->restoreThread.store (nullptr);
        return;
    }

    // A restore long after the tell (a host preset, A/B compare, undo) is the musician's.
    if (! shared->isOpen (shared->tell))
    {
        shared->retired.store (true);
        shared->restoreThread.store (nullptr);
        return;
    }

    // The guard is armed before the restore counts as over: an echo lands either while it runs
    // (marked, and refused below) or against the armed guard, never in between.
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size() && i < (int) shared->slots.size(); ++i)
    {
        auto& slot = shared->slots[(size_t) i];
        const auto told = slot.told.load();
        slot.guarded.store (told != noValue && ! sameValue (told, slot.restored.load()));
    }

    shared->guard.startMs.store (shared->clock());
    shared->guard.startBlocks.store (shared->blocks.load());
    shared->guardArmed.store (true);
    shared->restoreThread.store (nullptr);

    for (int i = 0; i < parameters.size() && i < (int) shared->slots.size(); ++i)
    {
        auto& slot = shared->slots[(size_t) i];

        // An echo that landed while the restore ran was taken for part of it, or came after
        // the restore's own write. One whose notice is still on its way, having seen the restore
        // running, has already left the told value in the parameter.
        const auto landed = slot.staleDuringRestore.exchange (false) || slot.gestures.load() == 0;
        if (landed && slot.guarded.load() && sameValue (parameters[i]->getValue(), slot.told.load()))
            shared->refuse (processor, i, slot);
    }
}

void HostParameterRefresh::runOwnEdits (const std::function<void()>& edits)
{
    const OwnEditScope own (shared->ownEditThread);
    edits();
}

void HostParameterRefresh::cancel()
{
    const std::lock_guard<std::mutex> lock (shared->mutex);

    if (shared->processor != nullptr)
        shared->processor->removeListener (shared.get());

    shared->processor = nullptr;
}

bool HostParameterRefresh::Shared::isOpen (const Moments& moments) const noexcept
{
    const auto elapsed = clock() - moments.startMs.load();

    if (elapsed >= maximumMs)
        return false;

    return elapsed < minimumMs || blocks.load() - moments.startBlocks.load() < minimumBlocks;
}

bool HostParameterRefresh::Shared::isOwnWrite() const noexcept
{
    const auto thread = juce::Thread::getCurrentThreadId();
    return thread == blockThread.load() || thread == ownEditThread.load();
}

void HostParameterRefresh::Shared::refuse (juce::AudioProcessor& changed, int index, Slot& slot)
{
    // The restored value comes back through here and equals no told value that is guarded.
    changed.getParameters()[index]->setValueNotifyingHost (slot.restored.load());
    slot.retell.store (true);
    retellPending.store (true);
}

void HostParameterRefresh::Shared::audioProcessorParameterChanged (juce::AudioProcessor* changed, int index, float newValue)
{
    // No thread-local flag tells the writer: in a loaded module the first use of one on a host's
    // thread can allocate. The threads and gestures of the plug-in's own writes tell it instead.
    if (! told.load() || retired.load() || index < 0 || index >= (int) slots.size())
        return;

    auto& slot = slots[(size_t) index];

    if (restoreThread.load() == juce::Thread::getCurrentThreadId())
    {
        slot.restored.store (newValue);
        return;
    }

    if (isOwnWrite() || slot.gestures.load() > 0)
        return;

    const auto toldValue = slot.told.load();

    if (toldValue == noValue || ! sameValue (newValue, toldValue))
        return;

    if (restoreThread.load() != nullptr)
    {
        slot.staleDuringRestore.store (true);
        return;
    }

    if (! guardArmed.load() || ! slot.guarded.load() || ! isOpen (guard))
    {
        if (! isOpen (tell))
            retired.store (true);

        return;
    }

    // A host may hand the same edit back twice (to the processor and to the controller), so the
    // guard holds for its moments rather than for one echo.
    refuse (*changed, index, slot);
}

void HostParameterRefresh::Shared::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (index >= 0 && index < (int) slots.size())
        slots[(size_t) index].gestures.fetch_add (1);
}

void HostParameterRefresh::Shared::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (index < 0 || index >= (int) slots.size())
        return;

    // An end without its begin must not hide the next gesture.
    auto& gestures = slots[(size_t) index].gestures;

    if (gestures.load() > 0)
        gestures.fetch_sub (1);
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

            state->tell.startMs.store (state->clock());
            state->tell.startBlocks.store (state->blocks.load());

            // Pairs with restoreFinished: a restore that began meanwhile hears nothing.
            state->told.store (true);

            if (state->restored.load())
            {
                state->told.store (false);
                return;
            }

            // On the message thread the VST3 wrapper passes each value on as an edit from the
            // plug-in (performEdit), which hosts take into their controls.
            const OwnEditScope own (state->ownEditThread);

            for (int i = 0; i < parameters.size() && i < (int) state->slots.size(); ++i)
                parameters[i]->sendValueChangedMessageToListeners (state->slots[(size_t) i].told.load());

            return;
        }
    }

    if (attemptsLeft > 0)
        juce::Timer::callAfterDelay (100, [state, attemptsLeft]
                                     { refreshWhenRunning (state, attemptsLeft - 1); });
}
