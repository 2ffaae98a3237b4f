#pragma once

#include "engine/MidiOutputPort.h"

#include <mutex>
#include <set>
#include <vector>

// True when another thread could enter the lock now (a CriticalSection is recursive, so the
// holding thread itself cannot tell).
bool isFreeForOtherThreads (const juce::CriticalSection& lock);

// Recording stand-ins for MIDI output devices. Every device it opens writes what happens to it
// into one shared log, together with whether the port's lock was free for other threads then.
class FakeMidiDevices
{
public:
    struct Entry
    {
        juce::String device;
        juce::String what; // "open", "start", "now", "block", "close"
        juce::MidiMessage message; // "now"
        double startMs = 0.0; // "block"
        double sampleRate = 0.0; // "block"
        int numEvents = 0; // "block"
        bool lockFree = false;
    };

    // Devices with these identifiers open; any other identifier fails to open.
    explicit FakeMidiDevices (std::set<juce::String> available);

    // Installs the fakes as the port's devices.
    void attachTo (MidiOutputPort& port);

    std::vector<Entry> entries() const;
    void clear();
    // "device what" of every entry, in order, for compact comparisons.
    juce::StringArray summary() const;

private:
    class Device;

    void record (Entry entry);

    std::set<juce::String> available;
    const juce::CriticalSection* portLock = nullptr;
    mutable std::mutex mutex;
    std::vector<Entry> log;
};
