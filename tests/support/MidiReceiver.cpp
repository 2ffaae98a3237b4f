/*
 * Replays wire messages in order into a list of what a strict receiver still holds: keys, the
 * three pedals and an off-centre bend, each keyed by "channel:what". Later messages open or close
 * each entry. All Notes Off and Reset All Controllers match no branch, so they close nothing.
 */
#include "tests/support/MidiReceiver.h"

#include <algorithm>

juce::StringArray leftOpenAtReceiver (const std::vector<juce::MidiMessage>& wire)
{
    juce::StringArray open;

    for (const auto& m : wire)
    {
        // A data byte with its top bit set makes no message a receiver takes.
        if (! m.isSysEx() && std::any_of (m.getRawData() + 1, m.getRawData() + m.getRawDataSize(), [] (juce::uint8 b)
                                          { return b >= 0x80; }))
            continue;

        const auto prefix = juce::String (m.getChannel()) + ":";
        const auto set = [&] (const juce::String& what, bool isOpen)
        {
            if (isOpen)
                open.addIfNotAlreadyThere (prefix + what);
            else
                open.removeString (prefix + what);
        };

        if (m.isNoteOnOrOff())
            set (juce::String (m.getNoteNumber()), m.isNoteOn());
        else if (m.isSustainPedalOn() || m.isSustainPedalOff())
            set ("sustain", m.isSustainPedalOn());
        else if (m.isSostenutoPedalOn() || m.isSostenutoPedalOff())
            set ("sostenuto", m.isSostenutoPedalOn());
        else if (m.isSoftPedalOn() || m.isSoftPedalOff())
            set ("soft", m.isSoftPedalOn());
        else if (m.isPitchWheel())
            set ("bend", m.getPitchWheelValue() != 8192);
    }

    return open;
}
