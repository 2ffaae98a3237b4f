#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Carries an output key restored on a host thread over to the message thread, the only thread that
// may switch the output (it opens and closes MIDI devices). A later hand-over or a supersede() in
// between wins over a pending key; after cancel() no pending key is applied.
class OutputKeyHandOver
{
public:
    explicit OutputKeyHandOver (std::function<void (const juce::String&)> applyOnMessageThread);
    ~OutputKeyHandOver();

    // Any thread: the key is applied on the message thread unless superseded or cancelled first.
    void post (const juce::String& key);

    // Any thread: drops the pending key. The output switch calls it, so a newer choice stands.
    void supersede() noexcept;

    // Any thread: no pending key is applied from now on. Waits while one is being applied.
    void cancel();

private:
    struct Shared
    {
        // Held while a key is applied and by cancel(); guards apply.
        std::mutex mutex;
        // Written by the constructor and cancel(); called on the message thread.
        std::function<void (const juce::String&)> apply;
        // Bumped by post() and supersede() on any thread; a posted key carries the value it made.
        std::atomic<std::uint64_t> generation { 0 };
    };

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (OutputKeyHandOver)
};
