#pragma once

#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <algorithm>

// Shared set-up for the note generator tests: a processor with a seeded random stream and plain,
// predictable scales, plus small readers of the collected MIDI.
namespace generator_test
{
constexpr auto vst3 = juce::AudioProcessor::wrapperType_VST3;
constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;

inline juce::String id (char letter, const char* name, int index = -1)
{
    return juce::String::charToString ((juce::juce_wchar) letter) + name + (index >= 0 ? juce::String (index) : juce::String());
}

// One scale reduced to the given pitch classes and rest slots, one octave and one velocity.
inline void setScale (OrvoAudioProcessor& p, char letter, std::initializer_list<int> notes, std::initializer_list<int> rests = {}, int octave = 3, int velocity = 100)
{
    for (int i = 0; i < 12; ++i)
        setPlainValue (p, id (letter, "Note", i), std::find (notes.begin(), notes.end(), i) != notes.end() ? 1.0f : 0.0f);

    for (int j = 0; j < 6; ++j)
        setPlainValue (p, id (letter, "Rest", j), std::find (rests.begin(), rests.end(), j) != rests.end() ? 1.0f : 0.0f);

    setPlainValue (p, id (letter, "OctMin"), (float) octave);
    setPlainValue (p, id (letter, "OctMax"), (float) octave);
    setPlainValue (p, id (letter, "VelMin"), (float) velocity);
    setPlainValue (p, id (letter, "VelMax"), (float) velocity);
    setPlainValue (p, id (letter, "Root"), 0.0f);
}

// Sync timing by choice index of "intervalSync" / "lengthSync" (4 = 1/4 bar = one beat).
inline void setSyncTiming (OrvoAudioProcessor& p, int intervalIndex, int lengthIndex)
{
    setPlainValue (p, "intervalMode", 0.0f);
    setPlainValue (p, "intervalSync", (float) intervalIndex);
    setPlainValue (p, "lengthMode", 0.0f);
    setPlainValue (p, "lengthSync", (float) lengthIndex);
}

// A processor that plays middle C on every beat for half a beat, from scale A only.
inline std::unique_ptr<OrvoAudioProcessor> makePlainProcessor (juce::AudioProcessor::WrapperType type, juce::int64 seed = 1)
{
    auto p = makeProcessor (type);
    p->random.setSeed (seed);
    setScale (*p, 'a', { 0 });
    setScale (*p, 'b', { 0 });
    setSyncTiming (*p, 4, 5);
    setPlainValue (*p, "morphPos", 0.0f);
    setPlainValue (*p, "autoSweep", 0.0f);
    setPlainValue (*p, "internalTempo", 120.0f);
    return p;
}

struct Event
{
    int offset;
    int status; // 0x90 note-on, 0x80 note-off, 0xb0 controller
    int data1;

    bool operator== (const Event& other) const { return offset == other.offset && status == other.status && data1 == other.data1; }
};

inline void PrintTo (const Event& e, std::ostream* os)
{
    *os << "{" << e.offset << ", 0x" << std::hex << e.status << std::dec << ", " << e.data1 << "}";
}

inline std::vector<Event> eventsOf (const std::vector<CollectedEvent>& collected)
{
    std::vector<Event> events;

    for (const auto& c : collected)
    {
        const auto* raw = c.message.getRawData();
        events.push_back ({ c.offset, raw[0] & 0xf0, raw[1] });
    }

    return events;
}

inline std::vector<juce::int64> noteOnSamples (const std::vector<CollectedEvent>& collected)
{
    std::vector<juce::int64> samples;

    for (const auto& c : collected)
        if (c.message.isNoteOn())
            samples.push_back (c.sample);

    return samples;
}

inline int countOf (const std::vector<CollectedEvent>& collected, int status)
{
    return (int) std::count_if (collected.begin(), collected.end(), [status] (const CollectedEvent& c)
                                { return (c.message.getRawData()[0] & 0xf0) == status; });
}

constexpr int noteOn = 0x90;
constexpr int noteOff = 0x80;
constexpr int controller = 0xb0;
const Event allNotesOff { 0, controller, 123 };
} // namespace generator_test
