#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

// Tells the hosting wrapper, once and on the message thread, the value that every parameter holds.
// A new instance applies factory preset 0 in its constructor, before any host has connected, and a
// host builds its controls from the declared defaults; without this it would show (and could write
// back) values that the instance does not play.
//
// The values go out once the host runs the instance (its first processed block), when its set-up
// is over. A host that restored a state before then knows the values already and hears nothing:
// hosts hand an edit from the plug-in on to the processor later, and values read before the
// restore would then undo it.
class HostParameterRefresh
{
public:
    explicit HostParameterRefresh (juce::AudioProcessor& processorToAnnounce);
    ~HostParameterRefresh();

    // Any thread but the audio thread; only the first call starts waiting for the first block.
    void requestOnce();

    // Audio thread: one atomic store, no lock.
    void blockProcessed() noexcept;

    // Any thread: a state was restored, so no refresh goes out from now on.
    void stateRestored() noexcept;

    // Any thread: a refresh still waiting does nothing from now on. Waits while one is running.
    void cancel();

private:
    struct Shared
    {
        // Held while the refresh runs and by cancel(); guards processor.
        std::mutex mutex;
        // Written by the constructor and cancel(); read on the message thread.
        juce::AudioProcessor* processor = nullptr;
        // Set by the audio thread after its first block; read on the message thread.
        std::atomic<bool> processed { false };
        // Set by a state restore on any thread; read on the message thread.
        std::atomic<bool> restored { false };
    };

    // Message thread: refreshes once the first block has been processed, looking again every
    // tenth of a second for a minute at most.
    static void refreshWhenRunning (std::shared_ptr<Shared> state, int attemptsLeft);

    std::shared_ptr<Shared> shared;
    // Set by the first requestOnce() on whichever thread prepares the processor.
    std::atomic<bool> requested { false };

    JUCE_DECLARE_NON_COPYABLE (HostParameterRefresh)
};
