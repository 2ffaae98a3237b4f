#include "tests/support/FakeMidiDevice.h"

#include <thread>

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
    }

    ~Device() override { owner.record (make ("close")); }

    void startBackgroundThread() override { owner.record (make ("start")); }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        auto entry = make ("now");
        entry.message = message;
        owner.record (entry);
    }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double sampleRate) override
    {
        // No lock probe here: the audio-thread path must not start threads or allocate.
        Entry entry;
        entry.device = identifier;
        entry.what = blockText;
        entry.startMs = startMs;
        entry.sampleRate = sampleRate;
        entry.numEvents = buffer.getNumEvents();
        owner.record (entry);
    }

private:
    Entry make (const char* what) const
    {
        Entry entry;
        entry.device = identifier;
        entry.what = what;
        entry.lockFree = owner.portLock != nullptr && isFreeForOtherThreads (*owner.portLock);
        return entry;
    }

    FakeMidiDevices& owner;
    juce::String identifier;
    const juce::String blockText { "block" };
};

FakeMidiDevices::FakeMidiDevices (std::set<juce::String> a) :
    available (std::move (a))
{
    // Room for every entry a test makes, so that recording a block does not allocate.
    log.reserve (1024);
}

void FakeMidiDevices::attachTo (MidiOutputPort& port)
{
    portLock = &port.lock;
    port.setDeviceOpener ([this] (const juce::String& identifier) -> std::unique_ptr<MidiOutputPort::Device>
                          {
                              Entry entry;
                              entry.device = identifier;
                              entry.what = "open";
                              entry.lockFree = isFreeForOtherThreads (*portLock);
                              record (entry);

                              if (available.count (identifier) == 0)
                                  return nullptr;

                              return std::make_unique<Device> (*this, identifier); });
}

void FakeMidiDevices::record (Entry entry)
{
    const std::lock_guard<std::mutex> guard (mutex);
    log.push_back (std::move (entry));
}

std::vector<FakeMidiDevices::Entry> FakeMidiDevices::entries() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return log;
}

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
