// Reads Ardour session snapshots written by record-session.lua and reopen-session.lua and checks
// what Ardour made of the plug-in. Usage:
//   orvo_check_ardour_session notes SNAPSHOT TRACK        the recording on TRACK is preset 0 at 120 BPM
//   orvo_check_ardour_session controls SNAPSHOT           every control shows the plug-in's value
//   orvo_check_ardour_session same-state SNAPSHOT OTHER   the plug-in's state is the same in both
//   orvo_check_ardour_session value SNAPSHOT ID PLAIN     the plug-in's parameter ID holds PLAIN

#include "engine/OrvoAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{
// Notes are checked in samples at 48 kHz and 120 BPM, so one beat is 48000 × 60 / 120 = 24000
// samples.
constexpr double sampleRate = 48000.0;
constexpr double samplesPerBeat = sampleRate * 60.0 / 120.0;
// Ardour writes "b" time values in ticks of a beat.
constexpr double ticksPerBeat = 1920.0;

// Thrown only by fail and caught only in main, which prints its message. Each check therefore
// stops at its first problem, except that checkControls counts all value mismatches before
// failing.
struct Failure
{
    juce::String message;
};

[[noreturn]] void fail (const juce::String& message)
{
    throw Failure { message };
}

// The whole file is parsed as XML and rejected unless its root element is Session, so every check
// after this can assume a session document.
std::unique_ptr<juce::XmlElement> readSnapshot (const juce::File& file)
{
    auto xml = juce::parseXML (file);

    if (xml == nullptr || ! xml->hasTagName ("Session"))
        fail ("no Ardour session in " + file.getFullPathName());

    return xml;
}

// Returns the first child with the given tag whose attribute equals value exactly, or nullptr when
// there is none; every caller turns nullptr into a failure.
juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tag, const juce::String& attribute, const juce::String& value)
{
    for (auto* child : parent.getChildWithTagNameIterator (tag))
        if (child->getStringAttribute (attribute) == value)
            return child;

    return nullptr;
}

// The plug-in's insert on the first route that carries it.
const juce::XmlElement& findPluginInsert (const juce::XmlElement& session)
{
    // Routes are searched in document order, and the first Processor whose name attribute is the
    // plug-in's name is returned. A session without a Routes element falls straight through to the
    // failure.
    if (auto* routes = session.getChildByName ("Routes"))
        for (auto* route : routes->getChildWithTagNameIterator ("Route"))
            if (auto* insert = findChild (*route, "Processor", "name", "Orvo Scale Vantor"))
                return *insert;

    // fail never returns, so no value is needed after it.
    fail ("no insert of the plug-in");
}

std::unique_ptr<OrvoAudioProcessor> makeProcessor()
{
    // The wrapper type for the next processor is set before construction, so each processor made
    // here has wrapperType_Undefined.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return std::make_unique<OrvoAudioProcessor>();
}

// A processor that has loaded the plug-in state that Ardour stored with the insert.
std::unique_ptr<OrvoAudioProcessor> loadPluginState (const juce::XmlElement& insert)
{
    // The state is the base-64 text inside the insert's vst3 element's chunk child, and a missing
    // element at either level ends the check.
    auto* vst3 = insert.getChildByName ("vst3");
    auto* chunk = vst3 != nullptr ? vst3->getChildByName ("chunk") : nullptr;

    if (chunk == nullptr)
        fail ("the insert holds no plug-in state");

    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, chunk->getAllSubText().trim()))
        fail ("the plug-in state is not base-64");

    // Ardour wraps the component's state in its own chunk list; ours starts at its magic.
    const juce::MemoryBlock bytes = decoded.getMemoryBlock();
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const std::string magic ("VC2!");
    const auto* found = std::search (begin, end, magic.begin(), magic.end());

    if (found == end)
        fail ("no state of this plug-in in the chunk");

    // For example, if the magic sits at byte 40 of a 300-byte chunk, setStateInformation gets the
    // 260 bytes that start at byte 40.
    const auto offset = (int) (found - begin);

    auto processor = makeProcessor();
    // The index is set to -99 before loading. If setStateInformation leaves it unchanged, the
    // state is treated as not loaded.
    processor->currentPresetIndex = -99;
    processor->setStateInformation (static_cast<const char*> (bytes.getData()) + offset, (int) bytes.getSize() - offset);

    if (processor->currentPresetIndex.load() == -99)
        fail ("the plug-in state does not load");

    return processor;
}

void checkControls (const juce::XmlElement& session)
{
    const auto& insert = findPluginInsert (session);
    auto plugin = loadPluginState (insert);
    const auto& parameters = plugin->getParameters();
    std::set<int> seen;
    int mismatches = 0;

    // Each Controllable with a parameter attribute is matched to the plug-in parameter with that
    // index. Its name must match exactly, and its value must lie within 1.0e-4 of getValue, which
    // is the normalised 0 to 1 value.
    for (auto* control : insert.getChildWithTagNameIterator ("Controllable"))
    {
        if (! control->hasAttribute ("parameter"))
            continue;

        const auto index = control->getIntAttribute ("parameter");

        // The wrapper's bypass comes after the plug-in's own parameters.
        if (index >= parameters.size())
            continue;

        auto* parameter = parameters[index];

        if (control->getStringAttribute ("name") != parameter->getName (128))
            fail ("control " + juce::String (index) + " is \"" + control->getStringAttribute ("name") + "\", not \"" + parameter->getName (128) + "\"");

        const auto shown = control->getDoubleAttribute ("value");

        // A value mismatch is printed and counted rather than failed at once, so one run lists
        // every control that differs.
        if (std::abs (shown - parameter->getValue()) > 1.0e-4)
        {
            std::fprintf (stderr, "  %s: control %g, plug-in %g\n", parameter->getName (128).toRawUTF8(), shown, (double) parameter->getValue());
            ++mismatches;
        }

        seen.insert (index);
    }

    // seen is a set, so two controls for one index count once; for example, controls for only 29
    // indices of 30 parameters fail here.
    if ((int) seen.size() != parameters.size())
        fail (juce::String ((int) seen.size()) + " controls for " + juce::String (parameters.size()) + " parameters");

    if (mismatches > 0)
        fail (juce::String (mismatches) + " of " + juce::String (parameters.size()) + " controls differ from the plug-in");

    std::printf ("all %d controls show the plug-in's values\n", parameters.size());
}

void checkSameState (const juce::XmlElement& session, const juce::XmlElement& other)
{
    auto expected = loadPluginState (findPluginInsert (session));
    auto actual = loadPluginState (findPluginInsert (other));

    // The first snapshot's parameters are walked, and their plain values are compared with exact
    // equality. The preset index and morphCC are compared after that, and the first difference
    // found fails.
    for (auto* parameter : expected->getParameters())
    {
        // Values are looked up by parameter ID, not by position, in both processors.
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID;
        const auto want = expected->parameters.getRawParameterValue (id)->load();
        const auto got = actual->parameters.getRawParameterValue (id)->load();

        if (want != got)
            fail (id + " is " + juce::String (got) + ", was " + juce::String (want));
    }

    if (actual->currentPresetIndex.load() != expected->currentPresetIndex.load())
        fail ("preset " + juce::String (actual->currentPresetIndex.load()) + ", was " + juce::String (expected->currentPresetIndex.load()));

    if (actual->morphCC.load() != expected->morphCC.load())
        fail ("controller " + juce::String (actual->morphCC.load()) + ", was " + juce::String (expected->morphCC.load()));

    std::printf ("the plug-in's state is the same\n");
}

void checkValue (const juce::XmlElement& session, const juce::String& id, float plain)
{
    auto plugin = loadPluginState (findPluginInsert (session));
    auto* value = plugin->parameters.getRawParameterValue (id);

    if (value == nullptr)
        fail ("no parameter " + id);

    // The comparison is exact, so PLAIN must parse with getFloatValue to the very float that is
    // stored.
    if (value->load() != plain)
        fail (id + " is " + juce::String (value->load()) + ", not " + juce::String (plain));

    std::printf ("%s is %g\n", id.toRawUTF8(), (double) plain);
}

// "b1234" or "b1234@b0": a time in beat ticks, position 0 only.
double beatTicksAtZero (const juce::String& value, const juce::String& what)
{
    // For example, "b1234@b0" gives 1234 and "b0" gives 0, while "1234" or "b12@b5" fails.
    if (! value.startsWith ("b") || (value.containsChar ('@') && value.fromFirstOccurrenceOf ("@", false, false) != "b0"))
        fail ("unexpected " + what + " \"" + value + "\"");

    return value.substring (1).upToFirstOccurrenceOf ("@", false, false).getDoubleValue();
}

// The MIDI file behind the one region that the track recorded.
juce::File findRecording (const juce::File& snapshot, const juce::XmlElement& session, const juce::String& track)
{
    auto* playlists = session.getChildByName ("Playlists");
    auto* playlist = playlists != nullptr ? findChild (*playlists, "Playlist", "name", track) : nullptr;

    // The track's playlist must hold exactly one child, which is taken as the region.
    if (playlist == nullptr || playlist->getNumChildElements() != 1)
        fail ("no single recorded region on " + track);

    const auto& region = *playlist->getChildElement (0);

    if (beatTicksAtZero (region.getStringAttribute ("start"), "region start") != 0.0)
        fail ("the region does not start with its recording");

    // The length is parsed only so that a malformed value fails; the amount itself is not used.
    beatTicksAtZero (region.getStringAttribute ("length"), "region length");

    auto* sources = session.getChildByName ("Sources");
    // The region's source-0 attribute must equal the id of a Source element.
    auto* source = sources != nullptr ? findChild (*sources, "Source", "id", region.getStringAttribute ("source-0")) : nullptr;

    if (source == nullptr)
        fail ("no source for the recorded region");

    // Each folder directly under interchange, next to the snapshot, is searched for
    // midifiles/<source name>. The first existing file, in the order findChildFiles returns them,
    // is used.
    for (const auto& folder : snapshot.getParentDirectory().getChildFile ("interchange").findChildFiles (juce::File::findDirectories, false))
    {
        const auto file = folder.getChildFile ("midifiles").getChildFile (source->getStringAttribute ("name"));

        if (file.existsAsFile())
            return file;
    }

    fail ("no file " + source->getStringAttribute ("name"));
}

void checkNotes (const juce::File& snapshot, const juce::XmlElement& session, const juce::String& track)
{
    const auto file = findRecording (snapshot, session, track);
    juce::FileInputStream input (file);
    juce::MidiFile midiFile;

    // A non-positive time format means SMPTE timing, which has no ticks per beat, so the
    // tick-to-sample conversion below would be meaningless.
    if (! input.openedOk() || ! midiFile.readFrom (input) || midiFile.getTimeFormat() <= 0)
        fail ("cannot read " + file.getFullPathName());

    // Note-offs before note-ons of the same tick: the previous note ends where the next begins.
    struct Event
    {
        double tick;
        bool on;
        juce::MidiMessage message;
    };

    std::vector<Event> events;

    // Note events from every track are collected, keeping readFrom's timestamps, which are in
    // ticks.
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* holder : *midiFile.getTrack (t))
            if (holder->message.isNoteOnOrOff())
                events.push_back ({ holder->message.getTimeStamp(), holder->message.isNoteOn(), holder->message });

    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
                      { return a.tick < b.tick || (a.tick == b.tick && ! a.on && b.on); });

    // For example, 960 ticks per beat gives 24000 / 960 = 25 samples per tick.
    const auto samplesPerTick = samplesPerBeat / midiFile.getTimeFormat();
    // A sixteenth of a bar is a quarter beat.
    constexpr double grid = samplesPerBeat / 4.0;
    // The tolerance is 48 samples (1 ms) around a 6000-sample grid. A note at sample 6030 is 30
    // off and passes; one at 6060 is 60 off and fails, reported as 1.25 ms.
    constexpr double tolerance = sampleRate * 0.001;
    // Preset 0, scale A: C D E G B in octaves 4 to 6, velocities 70 to 115.
    const std::set<int> scaleA { 0, 2, 4, 7, 11 };

    int noteOns = 0;
    // Holds the note number now sounding, or -1 for none. Only a note-off of that same note clears
    // it, so any note-on that overlaps another fails.
    int sounding = -1;

    for (const auto& event : events)
    {
        const auto& message = event.message;
        const auto sample = event.tick * samplesPerTick;
        const auto where = "at sample " + juce::String (sample, 1) + ": ";

        if (message.getChannel() != 1)
            fail (where + "a note on channel " + juce::String (message.getChannel()));

        if (! event.on)
        {
            if (message.getNoteNumber() == sounding)
                sounding = -1;

            continue;
        }

        if (sounding >= 0)
            fail (where + "note " + juce::String (message.getNoteNumber()) + " while " + juce::String (sounding) + " sounds");

        const auto offGrid = std::abs (sample - std::round (sample / grid) * grid);

        if (offGrid > tolerance)
            fail (where + "a note " + juce::String (offGrid / sampleRate * 1000.0, 2) + " ms off the 1/16 grid");

        const auto note = message.getNoteNumber();

        // The pitch class must be in the scale and the note within 72 to 107; for example, 74 % 12
        // = 2 passes, while 73 % 12 = 1 fails.
        if (scaleA.count (note % 12) == 0 || note < 72 || note > 107)
            fail (where + "note " + juce::String (note) + " is not in scale A of preset 0");

        if (message.getVelocity() < 70 || message.getVelocity() > 115)
            fail (where + "velocity " + juce::String ((int) message.getVelocity()));

        sounding = note;
        ++noteOns;
    }

    // Four seconds are 32 steps of a sixteenth; two of the seven slots of scale A are rests.
    if (noteOns < 8)
        fail ("only " + juce::String (noteOns) + " notes recorded");

    std::printf ("%d notes of scale A on the 1/16 grid, one at a time\n", noteOns);
}
} // namespace

int main (int argc, char** argv)
{
    // The program name is dropped, so args[0] is the mode, args[1] the snapshot, and the rest
    // depend on the mode.
    const juce::StringArray args (argv + 1, argc - 1);
    // JUCE stays initialised for the whole of main, from before any snapshot is read or processor
    // made.
    const juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        if (args.size() < 2)
            fail ("usage: see the top of CheckArdourSession.cpp");

        const auto snapshot = juce::File (args[1]);
        const auto session = readSnapshot (snapshot);

        // Each mode needs its exact argument count, and a wrong count fails just like an unknown
        // mode.
        if (args[0] == "notes" && args.size() == 3)
            checkNotes (snapshot, *session, args[2]);
        else if (args[0] == "controls" && args.size() == 2)
            checkControls (*session);
        else if (args[0] == "same-state" && args.size() == 3)
            checkSameState (*session, *readSnapshot (juce::File (args[2])));
        else if (args[0] == "value" && args.size() == 4)
            checkValue (*session, args[2], args[3].getFloatValue());
        else
            fail ("usage: see the top of CheckArdourSession.cpp");
    }
    catch (const Failure& failure)
    {
        // On failure the whole command line and the message go to stderr and the exit code is 1;
        // on success the check has already printed its line and main returns 0.
        std::fprintf (stderr, "orvo_check_ardour_session %s: %s\n", args.joinIntoString (" ").toRawUTF8(), failure.message.toRawUTF8());
        return 1;
    }

    return 0;
}
