#include "engine/PassedThroughMidi.h"

namespace
{
constexpr std::array<int, 3> pedalControllers { 64, 66, 67 };

int pedalIndexOf (int controller) noexcept
{
    for (size_t i = 0; i < pedalControllers.size(); ++i)
        if (pedalControllers[i] == controller)
            return (int) i;

    return -1;
}
} // namespace

// Only a release closes: All Notes Off and Reset All Controllers leave things open, as some
// receivers ignore them, and an end the receiver did not need does no harm.
void PassedThroughMidi::follow (const juce::MidiBuffer& passed) noexcept
{
    for (const auto metadata : passed)
    {
        // A data byte with its top bit set is no channel message a receiver would take.
        if (metadata.numBytes < 3 || ((metadata.data[1] | metadata.data[2]) & 0x80) != 0)
            continue;

        const auto status = metadata.data[0];
        const auto channel = (size_t) (status & 0x0f);
        const int first = metadata.data[1];
        const int second = metadata.data[2];

        switch (status & 0xf0)
        {
            case 0x90:
                keysDown[channel].set ((size_t) first, second > 0);
                break;

            case 0x80:
                keysDown[channel].reset ((size_t) first);
                break;

            case 0xb0:
                if (const auto pedal = pedalIndexOf (first); pedal >= 0)
                {
                    const auto bit = (std::uint8_t) (1u << pedal);
                    pedalsDown[channel] = (std::uint8_t) (second >= 64 ? pedalsDown[channel] | bit : pedalsDown[channel] & ~bit);
                }
                break;

            case 0xe0:
                bend[channel] = first | (second << 7);
                break;

            default:
                break;
        }
    }
}

void PassedThroughMidi::endOpen (juce::MidiBuffer& midi)
{
    for (size_t channel = 0; channel < 16; ++channel)
    {
        // Keys first: under a held pedal they then ring on until its release, as a player's would.
        if (keysDown[channel].any())
        {
            for (size_t note = 0; note < 128; ++note)
            {
                if (keysDown[channel][note])
                {
                    const juce::uint8 noteOff[] = { (juce::uint8) (0x80 | channel), (juce::uint8) note, 0 };
                    midi.addEvent (noteOff, 3, 0);
                }
            }

            keysDown[channel].reset();
        }

        for (size_t i = 0; i < pedalControllers.size(); ++i)
        {
            if ((pedalsDown[channel] & (1u << i)) != 0)
            {
                const juce::uint8 release[] = { (juce::uint8) (0xb0 | channel), (juce::uint8) pedalControllers[i], 0 };
                midi.addEvent (release, 3, 0);
            }
        }

        pedalsDown[channel] = 0;

        if (bend[channel] != centredBend)
        {
            const juce::uint8 centre[] = { (juce::uint8) (0xe0 | channel), centredBend & 0x7f, centredBend >> 7 };
            midi.addEvent (centre, 3, 0);
            bend[channel] = centredBend;
        }
    }
}
