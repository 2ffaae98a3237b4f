#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

// The standalone program's handle on the chosen MIDI output device. The message thread switches
// the device; the audio thread hands it each block's events and never waits for the lock.
class MidiOutputPort
{
public:
    // What the port talks to: a juce::MidiOutput in the program, a recording fake in tests.
    class Device
    {
    public:
        virtual ~Device() = default;
        // Lets time-stamped messages be delivered by the device's own thread.
        virtual void startBackgroundThread() = 0;
        // Returns once the device's thread has stopped; it delivers nothing afterwards.
        virtual void stopBackgroundThread() = 0;
        // Drops the time-stamped messages not yet taken by the device's thread.
        virtual void clearAllPendingMessages() = 0;
        virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
        virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecond) = 0;
    };

    // Opens the device with that identifier; null when it is absent or cannot be opened.
    using DeviceOpener = std::function<std::unique_ptr<Device> (const juce::String& identifier)>;

    // Opens devices through juce::MidiOutput.
    MidiOutputPort();
    explicit MidiOutputPort (DeviceOpener opener);
    // The open device is silenced as by openDevice ("") before it closes.
    ~MidiOutputPort();

    // Message thread, before any openDevice of the device to be replaced.
    void setDeviceOpener (DeviceOpener opener);

    // Message thread. Replaces the open device; an empty identifier only closes. The old device
    // drops its pending messages, stops its thread and then receives All Notes Off on channels 1
    // to 16, so that nothing it still held back can follow them. Everything but the swap happens
    // outside the lock, so the audio thread is kept out only for the swap.
    void openDevice (const juce::String& identifier);

    // Audio thread. Sends the block's events timed from now; skips the block when the lock is busy.
    void sendBlock (const juce::MidiBuffer& midi, double sampleRate);

    // Empty when no device is open.
    juce::String getDeviceIdentifier() const;

    // Guards device and deviceIdentifier: the message thread enters it, the audio thread only
    // tries it.
    juce::CriticalSection lock;

private:
    // Detached from the port, so the audio thread cannot reach it any more.
    static void silenceAndClose (std::unique_ptr<Device> oldDevice);

    // Message thread only.
    DeviceOpener opener;
    // Under lock: written by the message thread, used by the audio thread.
    std::unique_ptr<Device> device;
    juce::String deviceIdentifier;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputPort)
};
