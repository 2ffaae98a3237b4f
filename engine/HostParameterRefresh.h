#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Tells the hosting wrapper, once and on the message thread, the value that every parameter holds.
// A new instance applies factory preset 0 in its constructor, before any host has connected, and a
// host builds its controls from the declared defaults; without this it would show (and could write
// back) values that the instance does not play. Only an edit reaches a host's controls (a host
// takes a request to re-read the values into its cached copy only), so the values go out as edits.
//
// The values go out once the host runs the instance (its first processed block), when its set-up
// is over. A host that restored a state before then knows the values already and hears nothing.
//
// Hosts hand an edit from the plug-in back to the processor later, at a block of their choosing (and
// some both to the processor and to its controller), so a value told just before a restore can
// arrive after it and undo it. Only that echo is refused: a value that comes from the host (not
// from the plug-in's own window, its learned controller or its own writes), equals the value told,
// and arrives within moments of a restore that itself came within moments of the tell. The
// parameter keeps its restored value, and the host hears that value with the next block. Once the
// moments after the tell are over the told values are retired, and no later restore arms anything.
class HostParameterRefresh
{
public:
    // Milliseconds of a monotonic clock; tests give their own.
    using Clock = std::function<juce::uint32()>;

    explicit HostParameterRefresh (juce::AudioProcessor& processorToAnnounce, Clock clock = {});
    ~HostParameterRefresh();

    // Any thread but the audio thread; only the first call starts waiting for the first block.
    void requestOnce();

    // Audio thread, around each block: what the processor writes in between is its own. No
    // allocation; after a refused value the framework's parameter notification.
    void blockStarted() noexcept;
    void blockFinished() noexcept;

    // Any thread but the audio thread, around a state restore: no refresh goes out from its start
    // on, and values told before it cannot undo it.
    void restoreStarting() noexcept;
    void restoreFinished();

    // Message thread: runs writes the plug-in makes without a gesture (a preset, a preset file),
    // so that none is taken for a value handed back by the host.
    void runOwnEdits (const std::function<void()>& edits);

    // Any thread: a refresh still waiting does nothing from now on. Waits while one is running.
    void cancel();

    // Timings of the moments after the tell and after a restore: open for at least minimumMs and
    // minimumBlocks, never longer than maximumMs.
    static constexpr juce::uint32 minimumMs = 2000, maximumMs = 5000, minimumBlocks = 8;

private:
    // Per parameter; the values are normalised.
    struct Slot
    {
        // Written once by the refresh before it tells the value; -1 when nothing was told.
        std::atomic<float> told { -1.0f };
        // Written during a restore by its thread: the value it leaves.
        std::atomic<float> restored { 0.0f };
        // Set when a value equal to the one told arrived from the host during a restore.
        std::atomic<bool> staleDuringRestore { false };
        // Set by restoreFinished(): an echo of the told value is refused while the guard is open.
        std::atomic<bool> guarded { false };
        // Gestures the plug-in has open on the parameter; message thread.
        std::atomic<int> gestures { 0 };
        // Set when the host must hear the value again; cleared on the audio thread.
        std::atomic<bool> retell { false };
    };

    // Times are the clock's; blocks the count of processed blocks.
    struct Moments
    {
        std::atomic<juce::uint32> startMs { 0 }, startBlocks { 0 };
    };

    struct Shared : juce::AudioProcessorListener
    {
        Shared (int parameterCount, Clock clockToUse) :
            clock (std::move (clockToUse)),
            slots ((size_t) parameterCount) {}

        // Called on the thread that changed the value: the audio thread for a host's edit that
        // comes with a block, the host's thread for one through the controller.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

        bool isOpen (const Moments& moments) const noexcept;
        bool isOwnWrite() const noexcept;
        void refuse (juce::AudioProcessor& changed, int index, Slot& slot);

        Clock clock;
        // Held while the refresh runs and by cancel(); guards processor.
        std::mutex mutex;
        // Written by the constructor and cancel(); read on the message thread.
        juce::AudioProcessor* processor = nullptr;
        // Counted by the audio thread; read anywhere.
        std::atomic<juce::uint32> blocks { 0 };
        // The threads whose writes are the plug-in's own: the audio thread inside a block, the
        // message thread in runOwnEdits() and the refresh, a restore's thread. Null when none.
        std::atomic<juce::Thread::ThreadID> blockThread { nullptr }, ownEditThread { nullptr }, restoreThread { nullptr };
        // Set by a restore on any thread; read on the message thread.
        std::atomic<bool> restored { false };
        // Set on the message thread once the refresh has told the host anything.
        std::atomic<bool> told { false };
        // Set once a restore came too late to arm anything: the told values are retired.
        std::atomic<bool> retired { false };
        // Written by the refresh and restoreFinished().
        Moments tell, guard;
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
