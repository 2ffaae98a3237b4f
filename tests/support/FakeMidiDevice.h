#pragma once

#include "engine/MidiOutputPort.h"

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

// True when another thread could enter the lock now (a CriticalSection is recursive, so the
// holding thread itself cannot tell).
bool isFreeForOtherThreads (const juce::CriticalSection& lock);

// Stand-ins for MIDI output devices, modelled on juce::MidiOutput: time-stamped messages wait in a
// queue for the device's delivery thread, which takes each one up to 20 ms before its time and
// then puts it out at its time, even when the device is being stopped meanwhile. Every call on a
// device goes into one shared log (with whether the port's lock was free for other threads then),
// and every message a device puts out into one shared wire log, in order.
class FakeMidiDevices
{
public:
    struct Entry
    {
        juce::String device;
        juce::String what; // "open", "start", "stop", "clear", "now", "block", "close"
        juce::MidiMessage message; // "now"
        double startMs = 0.0; // "block"
        double sampleRate = 0.0; // "block"
        int numEvents = 0; // "block"
        bool lockFree = false;
    };

    struct WireMessage
    {
        juce::String device;
        juce::MidiMessage message;
        bool fromThread = false; // put out by the delivery thread, not by sendMessageNow
    };

    // Devices with these identifiers open; any other identifier fails to open.
    explicit FakeMidiDevices (std::set<juce::String> available);

    // Installs the fakes as the port's devices.
    void attachTo (MidiOutputPort& port);

    std::vector<Entry> entries() const;
    // Only the entries of one kind ("block", "now", ...).
    std::vector<Entry> entries (const juce::String& what) const;
    void clear();
    // "device what" of every entry, in order, for compact comparisons.
    juce::StringArray summary() const;

    std::vector<WireMessage> wire() const;
    // The messages one device put out, in order.
    std::vector<juce::MidiMessage> wire (const juce::String& device) const;

    // Wait (a few seconds at most) until the delivery threads have taken that many messages from
    // their queues, or put that many out. False on a timeout.
    bool waitUntilTaken (int count) const;
    bool waitUntilDelivered (int count) const;

private:
    class Device;

    void record (Entry entry);
    void putOnWire (const juce::String& device, const juce::MidiMessage& message, bool fromThread);

    std::set<juce::String> available;
    const juce::CriticalSection* portLock = nullptr;
    mutable std::mutex mutex;
    std::vector<Entry> log;
    std::vector<WireMessage> wireLog;
    std::atomic<int> taken { 0 }, delivered { 0 };
};

// The notes left sounding by a device's wire messages: note-ons not followed by their note-off or
// an All Notes Off of their channel, as "channel:note".
juce::StringArray notesLeftSounding (const std::vector<juce::MidiMessage>& wire);
