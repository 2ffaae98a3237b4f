/*
 * Owns the currently open MIDI output and lets the message thread swap it while the audio thread
 * streams each block's events to it. Devices come from a replaceable opener; the default one wraps
 * juce::MidiOutput in an adapter that forwards each call. A swap opens and starts the new device
 * outside the lock, exchanges the pointers under the lock, then silences the detached old device.
 * The destructor takes the same path with no new device, so sendBlock's try-lock is only ever held
 * off for the exchange.
 */
#include "engine/MidiOutputPort.h"

namespace
{
// Forwards every Device call to the juce::MidiOutput it owns, so destroying the adapter destroys
// that output.
class JuceMidiDevice : public MidiOutputPort::Device
{
public:
    explicit JuceMidiDevice (std::unique_ptr<juce::MidiOutput> o) :
        output (std::move (o))
    {
    }

    void startBackgroundThread() override { output->startBackgroundThread(); }
    void stopBackgroundThread() override { output->stopBackgroundThread(); }
    void clearAllPendingMessages() override { output->clearAllPendingMessages(); }
    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecond) override
    {
        output->sendBlockOfMessages (buffer, millisecondCounterToStartAt, samplesPerSecond);
    }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

// The default opener yields null for a device that cannot be opened, which openDevice then treats
// like an empty identifier.
std::unique_ptr<MidiOutputPort::Device> openJuceMidiDevice (const juce::String& identifier)
{
    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceMidiDevice> (std::move (output));

    return nullptr;
}
} // namespace

MidiOutputPort::MidiOutputPort() :
    MidiOutputPort (openJuceMidiDevice)
{
}

MidiOutputPort::MidiOutputPort (DeviceOpener o) :
    opener (std::move (o))
{
}

MidiOutputPort::~MidiOutputPort()
{
    // The device is detached under the lock and silenced outside it, so a concurrent sendBlock
    // sees either the device or null.
    std::unique_ptr<Device> oldDevice;

    {
        const juce::ScopedLock sl (lock);
        oldDevice = std::move (device);
    }

    silenceAndClose (std::move (oldDevice));
}

void MidiOutputPort::setDeviceOpener (DeviceOpener o)
{
    opener = std::move (o);
}

void MidiOutputPort::openDevice (const juce::String& identifier)
{
    std::unique_ptr<Device> newDevice;

    // An empty identifier never reaches the opener, so the swap below only closes the current
    // device.
    if (identifier.isNotEmpty())
        newDevice = opener (identifier);

    // The thread is started before the device is published, so the first sendBlock that reaches it
    // already has delivery running.
    if (newDevice != nullptr)
        newDevice->startBackgroundThread();

    std::unique_ptr<Device> oldDevice;

    {
        const juce::ScopedLock sl (lock);
        oldDevice = std::move (device);
        device = std::move (newDevice);
        // A failed open records an empty identifier, keeping getDeviceIdentifier in step with a
        // null device.
        deviceIdentifier = device != nullptr ? identifier : juce::String();
    }

    silenceAndClose (std::move (oldDevice));
}

void MidiOutputPort::silenceAndClose (std::unique_ptr<Device> oldDevice)
{
    if (oldDevice == nullptr)
        return;

    // A message the device's thread still held back would otherwise follow the All Notes Off, and
    // the thread must not share the device's encoder with them.
    oldDevice->clearAllPendingMessages();
    oldDevice->stopBackgroundThread();

    for (int channel = 1; channel <= 16; ++channel)
        oldDevice->sendMessageNow (juce::MidiMessage::allNotesOff (channel));
}

void MidiOutputPort::sendBlock (const juce::MidiBuffer& midi, double sampleRate)
{
    // A busy lock means the message thread is swapping; this block's events are dropped rather
    // than making the audio thread wait.
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked())
        return;

    if (device != nullptr)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // Events are timed from 1 ms after the current counter, each sample position converted to
        // milliseconds at sampleRate: at 48000 Hz an event at sample 480 goes out 10 ms after that
        // start.
        device->sendBlockOfMessages (midi, now + 1.0, sampleRate);
    }
}

juce::String MidiOutputPort::getDeviceIdentifier() const
{
    const juce::ScopedLock sl (lock);
    return deviceIdentifier;
}
