/*
 * Provides fake MIDI output devices that log every call and every message they put out. attachTo
 * installs an opener on the port that logs each "open" and builds a Device only for identifiers in
 * the available set. Each Device records its calls into the owner's shared log. sendMessageNow
 * writes straight to the wire log. Queued blocks wait in a time-sorted vector until the device's
 * delivery thread takes them and puts them out at their time. The taken and delivered atomics let
 * tests poll for the thread's progress.
 */
#include "tests/support/FakeMidiDevice.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

// A CriticalSection is recursive, so the probe tries it from a fresh thread. The join comes before
// free is read, so the probe's write is finished by then. Starting a thread allocates, so this
// probe is kept off the audio-thread path.
bool isFreeForOtherThreads (const juce::CriticalSection& lock)
{
    bool free = false;

    std::thread probe ([&]
                       {
                           free = lock.tryEnter();

                           if (free)
                               lock.exit(); });
    probe.join();
    return free;
}

class FakeMidiDevices::Device : public MidiOutputPort::Device
{
public:
    Device (FakeMidiDevices& o, const juce::String& i) :
        owner (o), identifier (i)
    {
        // Room for every message a test queues, so that queueing a block does not allocate.
        queue.reserve (4096);
    }

    ~Device() override
    {
        // As juce::MidiOutput: the thread stops and the messages still queued are dropped.
        stopThread();
        // The "close" entry is recorded after the delivery thread has been joined.
        owner.record (make ("close"));
    }

    void startBackgroundThread() override
    {
        owner.record (make ("start"));
        deliveryThread = std::thread ([this]
                                      { deliver(); });
    }

    void stopBackgroundThread() override
    {
        owner.record (make ("stop"));
        stopThread();
    }

    void clearAllPendingMessages() override
    {
        owner.record (make ("clear"));
        const std::lock_guard<std::mutex> guard (queueMutex);
        queue.clear();
    }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        auto entry = make ("now");
        entry.message = message;
        owner.record (entry);
        owner.putOnWire (identifier, message, false);
    }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double sampleRate) override
    {
        // No lock probe here: the audio-thread path must not start threads or allocate.
        Entry entry;
        entry.device = identifier;
        // blockText is built once, so this assignment copies an existing juce::String instead of
        // building a new one from a literal. lockFree stays false for block entries.
        entry.what = blockText;
        entry.startMs = startMs;
        entry.sampleRate = sampleRate;
        entry.numEvents = buffer.getNumEvents();
        owner.record (entry);

        {
            const std::lock_guard<std::mutex> guard (queueMutex);

            for (const auto metadata : buffer)
            {
                // Each event's time in milliseconds is its sample offset converted at the block's
                // rate; for example, startMs 1000 with position 480 at 48000 Hz gives 1010.
                const Pending pending { metadata.getMessage(), startMs + 1000.0 * metadata.samplePosition / sampleRate };
                // upper_bound places the message after any with the same time, so equal-time
                // messages keep their order in the buffer.
                const auto later = std::upper_bound (queue.begin(), queue.end(), pending.time, [] (double t, const Pending& p)
                                                     { return t < p.time; });
                queue.insert (later, pending);
            }
        }

        wake.notify_one();
    }

private:
    struct Pending
    {
        juce::MidiMessage message;
        double time = 0.0;
    };

    Entry make (const char* what) const
    {
        Entry entry;
        entry.device = identifier;
        entry.what = what;
        // With no port attached, lockFree stays false and no probe thread is started.
        entry.lockFree = owner.portLock != nullptr && isFreeForOtherThreads (*owner.portLock);
        return entry;
    }

    // stopRequested is set under queueMutex, so deliver cannot miss it between its check and its
    // wait. The join waits for a message that was already taken to go out.
    void stopThread()
    {
        {
            const std::lock_guard<std::mutex> guard (queueMutex);
            stopRequested = true;
        }

        wake.notify_one();

        if (deliveryThread.joinable())
            deliveryThread.join();
    }

    void deliver()
    {
        std::unique_lock<std::mutex> lock (queueMutex);

        while (! stopRequested)
        {
            if (queue.empty())
            {
                wake.wait (lock);
                continue;
            }

            const auto now = (double) juce::Time::getMillisecondCounter();
            // early is how far the front message lies beyond the 20 ms window; for example, a
            // front at 1050 with now at 1000 gives 30, so the thread waits 31 ms and checks again.
            const auto early = queue.front().time - (now + 20.0);

            if (early > 0.0)
            {
                // The added millisecond covers the cast truncating the fraction, so the wait does
                // not end just short of the window.
                wake.wait_for (lock, std::chrono::milliseconds ((int) early + 1));
                continue;
            }

            // Once taken, a message goes out at its time whatever happens meanwhile.
            const auto pending = queue.front();
            queue.erase (queue.begin());
            // taken counts a message when it leaves the queue, before it is put out, which is what
            // waitUntilTaken polls.
            ++owner.taken;
            // The mutex is released during the wait, so blocks can still be queued and clear or
            // stop can run meanwhile; neither affects this message.
            lock.unlock();
            juce::Time::waitForMillisecondCounter ((juce::uint32) pending.time);
            owner.putOnWire (identifier, pending.message, true);
            lock.lock();
        }
    }

    FakeMidiDevices& owner;
    juce::String identifier;
    const juce::String blockText { "block" };
    std::mutex queueMutex;
    std::condition_variable wake;
    std::vector<Pending> queue; // by time; under queueMutex
    bool stopRequested = false; // under queueMutex
    std::thread deliveryThread;
};

FakeMidiDevices::FakeMidiDevices (std::set<juce::String> a) :
    available (std::move (a))
{
    // Room for every entry a test makes, so that recording a block does not allocate.
    log.reserve (1024);
}

void FakeMidiDevices::attachTo (MidiOutputPort& port)
{
    // The lambda captures this and the lock's address, so these fakes must stay alive as long as
    // the port may open devices.
    portLock = &port.lock;
    port.setDeviceOpener ([this] (const juce::String& identifier) -> std::unique_ptr<MidiOutputPort::Device>
                          {
                              Entry entry;
                              entry.device = identifier;
                              entry.what = "open";
                              entry.lockFree = isFreeForOtherThreads (*portLock);
                              record (entry);

                              // An unknown identifier is still logged as an "open" entry before
                              // the open fails with null.
                              if (available.count (identifier) == 0)
                                  return nullptr;

                              return std::make_unique<Device> (*this, identifier); });
}

void FakeMidiDevices::record (Entry entry)
{
    const std::lock_guard<std::mutex> guard (mutex);
    log.push_back (std::move (entry));
}

void FakeMidiDevices::putOnWire (const juce::String& device, const juce::MidiMessage& message, bool fromThread)
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        wireLog.push_back ({ device, message, fromThread });
    }

    // delivered is raised only after the message is in wireLog, so a waiter that sees the count
    // also finds the message in wire().
    ++delivered;
}

std::vector<FakeMidiDevices::Entry> FakeMidiDevices::entries() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    // Returns a copy made under the lock, so callers can read it while devices keep logging.
    return log;
}

std::vector<FakeMidiDevices::Entry> FakeMidiDevices::entries (const juce::String& what) const
{
    auto all = entries();
    all.erase (std::remove_if (all.begin(), all.end(), [&] (const Entry& e)
                               { return e.what != what; }),
               all.end());
    return all;
}

// Only the call log is emptied; the wire log and the taken and delivered counts are kept.
void FakeMidiDevices::clear()
{
    const std::lock_guard<std::mutex> guard (mutex);
    log.clear();
}

juce::StringArray FakeMidiDevices::summary() const
{
    juce::StringArray lines;

    for (const auto& entry : entries())
        lines.add (entry.device + " " + entry.what);

    return lines;
}

std::vector<FakeMidiDevices::WireMessage> FakeMidiDevices::wire() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return wireLog;
}

std::vector<juce::MidiMessage> FakeMidiDevices::wire (const juce::String& device) const
{
    std::vector<juce::MidiMessage> messages;

    for (const auto& w : wire())
        if (w.device == device)
            messages.push_back (w.message);

    return messages;
}

namespace
{
bool waitUntil (const std::atomic<int>& counter, int count)
{
    // Polls every millisecond up to 5000 times, about five seconds at most.
    for (int i = 0; i < 5000 && counter < count; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return counter >= count;
}
} // namespace

bool FakeMidiDevices::waitUntilTaken (int count) const
{
    return waitUntil (taken, count);
}

bool FakeMidiDevices::waitUntilDelivered (int count) const
{
    return waitUntil (delivered, count);
}

juce::StringArray notesLeftSounding (const std::vector<juce::MidiMessage>& wire)
{
    juce::StringArray sounding;

    for (const auto& m : wire)
    {
        const auto prefix = juce::String (m.getChannel()) + ":";

        // JUCE treats a note-on with velocity 0 as a note-off here. The All Notes Off loop walks
        // backwards so that removing an entry does not skip the next one.
        if (m.isNoteOn())
            sounding.addIfNotAlreadyThere (prefix + juce::String (m.getNoteNumber()));
        else if (m.isNoteOff())
            sounding.removeString (prefix + juce::String (m.getNoteNumber()));
        else if (m.isAllNotesOff())
            for (int i = sounding.size(); --i >= 0;)
                if (sounding[i].startsWith (prefix))
                    sounding.remove (i);
    }

    return sounding;
}
