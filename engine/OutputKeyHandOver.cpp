/*
 * Moves an output key from any thread to the message thread through one shared block that each
 * queued callback keeps alive. post bumps the generation and queues that value with the key; the
 * callback applies it only while apply is set and the generation is unchanged. cancel clears apply
 * under the callback's mutex.
 */
#include "engine/OutputKeyHandOver.h"

OutputKeyHandOver::OutputKeyHandOver (std::function<void (const juce::String&)> applyOnMessageThread) :
    shared (std::make_shared<Shared>())
{
    shared->apply = std::move (applyOnMessageThread);
}

OutputKeyHandOver::~OutputKeyHandOver()
{
    cancel();
}

void OutputKeyHandOver::post (const juce::String& key)
{
    const auto generation = ++shared->generation;

    // The callback holds its own reference, so it stays safe when this object is gone first.
    juce::MessageManager::callAsync ([state = shared, generation, key]
                                     {
                                         const std::lock_guard<std::mutex> lock (state->mutex);

                                         // A later post or supersede bumps generation, so only the
                                         // newest posted key can still match here.
                                         if (state->apply != nullptr && state->generation.load() == generation)
                                             state->apply (key); });
}

void OutputKeyHandOver::supersede() noexcept
{
    ++shared->generation;
}

void OutputKeyHandOver::cancel()
{
    const std::lock_guard<std::mutex> lock (shared->mutex);
    shared->apply = nullptr;
}
