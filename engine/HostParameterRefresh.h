#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Tells the hosting wrapper, once and on the message thread, the value that every parameter holds.
// A new instance applies factory preset 0 in its constructor, before any host has connected, and a
// host builds its controls from the declared defaults; without this it would show (and could write
// back) values that the instance does not play.
//
// The values go out once the host runs the instance (its first processed block), when its set-up
// is over. A host that restored a state before then knows the values already and hears nothing.
//
// Hosts hand an edit from the plug-in back to the processor later, at a block of their choosing (and
// some both to the processor and to its controller), so a value told before a restore can arrive
// after it and undo it. For a while after such a restore (at least two seconds and eight blocks, a
// minute at most) a value coming back that equals one told before it is refused: the parameter
// keeps its restored value, and the host hears that value with the next block.
class HostParameterRefresh
{
public:
    explicit HostParameterRefresh (juce::AudioProcessor& processorToAnnounce);
    ~HostParameterRefresh();

    // Any thread but the audio thread; only the first call starts waiting for the first block.
    void requestOnce();

    // Audio thread, at the start of each block: no allocation; after a refused value the
    // framework's parameter notification.
    void blockProcessed() noexcept;

    // Any thread but the audio thread, around a state restore: no refresh goes out from its start
    // on, and values told before it cannot undo it.
    void restoreStarting() noexcept;
    void restoreFinished();

    // Any thread: a refresh still waiting does nothing from now on. Waits while one is running.
    void cancel();

private:
    // Per parameter; the values are normalised.
    struct Slot
    {
        // Written before a value is told (retold: on the audio thread); read by restoreFinished().
        std::atomic<float> told { -1.0f };
        std::atomic<float> retold { -1.0f };
        // Written by restoreFinished(): the restored value and whether an old value coming back is
        // refused.
        std::atomic<float> restored { 0.0f };
        std::atomic<bool> guarded { false };
        // Set when the host must hear the value again; cleared on the audio thread.
        std::atomic<bool> retell { false };
    };

    struct Shared : juce::AudioProcessorListener
    {
        explicit Shared (int parameterCount) :
            slots ((size_t) parameterCount) {}

        // Called on the thread that changed the value: the audio thread for a host's edit.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        bool guardOpen() const noexcept;
        void tell (juce::AudioProcessorParameter&, float value, std::atomic<float>& record);

        // Held while the refresh runs and by cancel(); guards processor.
        std::mutex mutex;
        // Written by the constructor and cancel(); read on the message thread.
        juce::AudioProcessor* processor = nullptr;
        // Counted by the audio thread; read anywhere.
        std::atomic<juce::uint32> blocks { 0 };
        // Set by a restore on any thread; read on the message thread.
        std::atomic<bool> restored { false };
        // Set on the message thread once the refresh has told the host anything.
        std::atomic<bool> told { false };
        // Written by restoreFinished(): when and after how many blocks the guard may close.
        std::atomic<juce::uint32> guardStartMs { 0 }, guardBlocks { 0 };
        std::atomic<bool> guardArmed { false };
        // Set with any slot's retell; cleared on the audio thread.
        std::atomic<bool> retellPending { false };
        std::vector<Slot> slots;
    };

    // Message thread: refreshes once the first block has been processed, looking again every
    // tenth of a second for a minute at most.
    static void refreshWhenRunning (std::shared_ptr<Shared> state, int attemptsLeft);

    juce::AudioProcessor& processor;
    std::shared_ptr<Shared> shared;
    // Set by the first requestOnce() on whichever thread prepares the processor.
    std::atomic<bool> requested { false };

    JUCE_DECLARE_NON_COPYABLE (HostParameterRefresh)
};
