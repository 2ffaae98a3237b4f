/*
 * Generates a single-voice random melody into each audio block's MIDI buffer, drawing every step
 * from scale A or B with the chance of B set by the morph amount. generateNotes runs once per
 * block: it reads incoming controllers, clears the buffer, ends leftovers, works out transport,
 * tempo and clock, and then placeBlock puts the block on the beat axis. followTempo and the sweep
 * then adjust pending times, applyFreeze may hold the current note, and a loop alternates
 * note-offs and steps until the next event lies past the block. The schedule lives in beats in
 * nextStepBeat, noteOffBeat and restEndBeat, and results are published to the processor's shared
 * fields for display and history.
 */
#include "engine/NoteGenerator.h"

#include "engine/GeneratorTables.h"
#include "engine/OrvoAudioProcessor.h"

#include <cmath>
#include <limits>

namespace
{
// Bounds the work of one block even if the schedule stops advancing.
constexpr int maxPassesPerBlock = 4096;
// Free timings are floored to this many beats so an interval or length of zero cannot stall the
// schedule.
constexpr double shortestInterval = 0.001;

// Block starts are sums of block lengths, so a beat on the grid can come out a hair off its
// sample. Beats within this fraction of a sample count as on it: a step due on a block's first
// sample lands there rather than on the previous block's last one.
constexpr double sampleSnap = 1.0e-4;

// Keeps velocities in 1..127; a note-on at velocity 0 is read as a note-off.
int clampVelocity (int velocity) noexcept
{
    return juce::jlimit (1, 127, velocity);
}

// Rounded linear blend from a towards b: a = 2, b = 5, m = 0.5 gives 3.5, rounded to 4.
int interpolate (int a, int b, double m) noexcept
{
    return (int) std::lround ((double) a + m * (double) (b - a));
}
} // namespace

NoteGenerator::NoteGenerator (OrvoAudioProcessor& owner) :
    sweep (owner),
    processor (owner),
    morphPosParameter (owner.parameters.getParameter ("morphPos"))
{
}

// The schedule is reset here, so a note still held is moved to forgottenNote for the next block to
// end. lastBlockEndBeat of -1 and wasRunning false make the next running block restart the
// schedule.
void NoteGenerator::prepare() noexcept
{
    if (heldNote >= 0)
    {
        forgottenNote = heldNote;
        forgottenChannel = heldChannel;
    }

    lastBlockEndBeat = -1.0;
    heldNote = -1;
    internalBeat = 0.0;
    wasRunning = false;
}

//==============================================================================
double NoteGenerator::timingBeats (int mode, int syncIndex, float freeSeconds, double bpm) const noexcept
{
    // Free mode converts seconds to beats with a floor; any other mode reads a bar count from the
    // table, so an entry of 0.25 bars gives 1 beat.
    if (mode == 1)
        return juce::jmax ((double) freeSeconds * bpm / 60.0, shortestInterval);

    return 4.0 * barsAt (syncDivisionBars, syncIndex);
}

double NoteGenerator::randomDivisionBeats (std::atomic<int>& publishedIndex)
{
    // One of four random divisions, stored into the given atomic so other threads can see which
    // was drawn.
    const auto i = processor.random.nextInt (4);
    publishedIndex = i;
    return 4.0 * randomDivisionBars[(size_t) i];
}

double NoteGenerator::nextIntervalBeats (double bpm)
{
    const auto mode = choiceIndexOf (processor.intervalModeValue);

    if (mode == 2)
        return randomDivisionBeats (processor.randomIntervalIndex);

    return timingBeats (mode, choiceIndexOf (processor.intervalSyncValue), processor.intervalFreeValue->load(), bpm);
}

double NoteGenerator::noteLengthBeats (double bpm)
{
    const auto mode = choiceIndexOf (processor.lengthModeValue);

    if (mode == 2)
        return randomDivisionBeats (processor.randomLengthIndex);

    return timingBeats (mode, choiceIndexOf (processor.lengthSyncValue), processor.lengthFreeValue->load(), bpm);
}

int NoteGenerator::beatToSampleOffset (double beat) const noexcept
{
    // Converts a beat to a sample offset clamped to the block; a beat before the block, or a NaN,
    // lands on sample 0, one at or past the last sample on the last.
    const auto offset = (beat - blockStart) / beatsPerSample + sampleSnap;

    if (! (offset > 0.0))
        return 0;

    if (offset >= (double) (blockSamples - 1))
        return juce::jmax (0, blockSamples - 1);

    return (int) offset;
}

void NoteGenerator::snapshotScale (const ScaleParameters& params, ScaleSnapshot& out) const noexcept
{
    // Enabled pitch classes and rests are packed to the front of their arrays, so one index drawn
    // over noteCount + restCount covers notes first, then rests.
    out.noteCount = 0;

    for (int i = 0; i < 12; ++i)
        if (isSwitchedOn (params.note[(size_t) i]))
            out.notes[(size_t) out.noteCount++] = i;

    out.restCount = 0;

    for (int j = 0; j < 6; ++j)
        if (isSwitchedOn (params.rest[(size_t) j]))
            out.rests[(size_t) out.restCount++] = j;

    out.octMin = (int) params.octMin->load();
    // Each maximum is raised to its minimum so no range inverts, and velMin is at least 1.
    out.octMax = juce::jmax ((int) params.octMax->load(), out.octMin);
    out.velMin = juce::jmax ((int) params.velMin->load(), 1);
    out.velMax = juce::jmax ((int) params.velMax->load(), out.velMin);
    out.root = (int) params.root->load();
}

//==============================================================================
void NoteGenerator::addNoteOff (juce::MidiBuffer& midi, int sampleOffset)
{
    // Ends the note on the channel it started on, with release velocity 0, and clears the held
    // state.
    const auto channel = juce::jlimit (1, 16, heldChannel);
    const juce::uint8 bytes[] = { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) heldNote, 0 };
    midi.addEvent (bytes, 3, sampleOffset);
    heldNote = -1;
    processor.soundingNote = -1;
}

void NoteGenerator::addNoteOn (juce::MidiBuffer& midi, int note, int velocity, int sampleOffset)
{
    // Status 0x90 is note-on on channel 1, matching heldChannel.
    const juce::uint8 bytes[] = { 0x90, (juce::uint8) note, (juce::uint8) velocity };
    midi.addEvent (bytes, 3, sampleOffset);
    heldNote = note;
    heldChannel = 1;
}

void NoteGenerator::flushNotes (juce::MidiBuffer& midi)
{
    // A held note gets its own note-off before the controller 123 messages on channel 1.
    if (heldNote >= 0)
        addNoteOff (midi, 0);

    // Two All Notes Off, as some receivers ignore a lone one.
    const juce::uint8 allNotesOff[] = { 0xb0, 123, 0 };
    midi.addEvent (allNotesOff, 3, 0);
    midi.addEvent (allNotesOff, 3, 0);
    processor.soundingNote = -1;
}

void NoteGenerator::endForgottenNote (juce::MidiBuffer& midi)
{
    // The note that a re-preparation forgot still owes the receiver its end.
    if (forgottenNote < 0)
        return;

    const auto channel = juce::jlimit (1, 16, forgottenChannel);
    const juce::uint8 bytes[] = { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) forgottenNote, 0 };
    midi.addEvent (bytes, 3, 0);
    forgottenNote = -1;
    processor.soundingNote = -1;
}

void NoteGenerator::stop (juce::MidiBuffer& midi)
{
    endForgottenNote (midi);

    // Flushes only on the first stopped block after running, so a stopped transport does not
    // repeat All Notes Off every block.
    if (wasRunning)
        flushNotes (midi);

    wasRunning = false;
    sweep.applyStoppedRules();
    processor.playing = false;
    processor.currentRest = -1;
}

void NoteGenerator::addHistoryEntry (int entry) noexcept
{
    // Ring of 64 entries: the count keeps rising and picks slot count % 64, so the 65th entry
    // overwrites slot 0.
    const auto count = processor.noteHistoryCount.load();
    processor.noteHistory[count % 64] = entry;
    processor.noteHistoryCount = count + 1;
}

void NoteGenerator::handleIncomingControllers (const juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
    {
        // Only complete control-change messages, on any channel, are considered.
        if (metadata.numBytes < 3 || (metadata.data[0] & 0xf0) != 0xb0)
            continue;

        const int controller = metadata.data[1];

        // An armed learn is consumed by the first controller seen, which becomes the morph
        // controller, and that same message then moves "morphPos".
        if (processor.ccLearnArmed.exchange (false))
            processor.morphCC = controller;

        // The controller value 0..127 maps onto the parameter's normalised range: 64 gives about
        // 0.504.
        if (controller == processor.morphCC.load() && morphPosParameter != nullptr)
            morphPosParameter->setValueNotifyingHost ((float) metadata.data[2] / 127.0f);
    }
}

//==============================================================================
void NoteGenerator::generateNotes (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    // The generator makes no audio, so the output is silent.
    if (! buffer.hasBeenCleared())
        buffer.clear();

    // Controllers are read before midi.clear discards the incoming messages; the generated events
    // then go into the same buffer.
    handleIncomingControllers (midi);
    midi.clear();
    endForgottenNote (midi);

    if (processor.panicRequested.exchange (false))
        flushNotes (midi);

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (auto* playHead = processor.getPlayHead())
        position = playHead->getPosition();

    const auto standaloneApplication = processor.isStandaloneApplication();
    // The standalone program uses its own transport flag; in a host, no position counts as
    // stopped.
    const auto running = standaloneApplication ? processor.transportRunning.load()
                                               : (position.hasValue() && position->getIsPlaying());
    processor.playing = running;

    // The internal clock runs when standalone or when "tempoSource" is index 1; otherwise a host
    // tempo, if reported, overrides the internal one.
    const auto internal = standaloneApplication || choiceIndexOf (processor.tempoSourceValue) == 1;
    auto bpm = (double) processor.internalTempoValue->load();

    if (! internal && position.hasValue())
        if (const auto hostBpm = position->getBpm())
            bpm = *hostBpm;

    // Handled before the running check, so requests are consumed while stopped too.
    sweep.handleResyncRequest();

    if (! running)
    {
        usingInternalClock = internal;
        stop (midi);
        return;
    }

    const auto sampleRate = processor.getSampleRate();
    blockSamples = buffer.getNumSamples();

    // An invalid sample rate, empty block or non-positive tempo emits nothing and leaves the
    // schedule as it was.
    if (! (sampleRate > 0.0) || blockSamples <= 0 || ! (bpm > 0.0))
        return;

    // At 120 bpm and 48000 Hz this is 2 / 48000 beats, so a 480-sample block spans 0.02 beats.
    beatsPerSample = bpm / 60.0 / sampleRate;
    const auto blockLength = blockSamples * beatsPerSample;

    const auto blockEnd = placeBlock (midi, position, internal, blockLength);
    // Events within sampleSnap of a sample before the end belong to the next block, matching
    // beatToSampleOffset's snap.
    const auto lastBeatOfBlock = blockEnd - sampleSnap * beatsPerSample;
    followTempo (bpm);

    sweep.applyRunningEdges (blockStart, bpm);

    // A shorter interval takes effect at once instead of after the pending long one.
    if (const auto mode = choiceIndexOf (processor.intervalModeValue); mode != 2)
    {
        const auto interval = timingBeats (mode, choiceIndexOf (processor.intervalSyncValue), processor.intervalFreeValue->load(), bpm);
        // The step is brought forward to one interval after the later of block start and rest end,
        // so a running rest is still honoured; random intervals are left alone.
        nextStepBeat = juce::jmin (nextStepBeat, juce::jmax (blockStart, restEndBeat) + interval);
    }

    // The display shows the morph at the block's start as a percentage.
    processor.morphDisplay = 100.0 * sweep.morphAt (blockStart, bpm);

    // While frozen, nothing else is scheduled in this block.
    if (applyFreeze (midi))
        return;

    // A rest that ended before this block is no longer published.
    if (processor.currentRest.load() >= 0 && blockStart >= restEndBeat)
        processor.currentRest = -1;

    // Snapshots are taken once per block, so every step in the block sees the same scales.
    snapshotScale (processor.scaleParamsA, snapshotA);
    snapshotScale (processor.scaleParamsB, snapshotB);

    for (int pass = 0; pass < maxPassesPerBlock; ++pass)
    {
        // With no held note, no note-off competes with the next step.
        const auto off = heldNote >= 0 ? noteOffBeat : std::numeric_limits<double>::max();

        if (juce::jmin (nextStepBeat, off) >= lastBeatOfBlock)
            break;

        // A note-off due at or before the step goes first, so a step on the same beat follows the
        // end of the old note.
        if (off <= nextStepBeat)
            addNoteOff (midi, beatToSampleOffset (off));
        else
            runStep (midi, bpm);
    }
}

// Puts this running block on the beat axis and keeps the schedule continuous across transport
// starts, jumps and clock switches; returns the block's end beat.
double NoteGenerator::placeBlock (juce::MidiBuffer& midi, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, bool internal, double blockLength)
{
    const auto clockSwitched = internal != usingInternalClock;

    if (clockSwitched)
    {
        usingInternalClock = internal;

        // The internal clock carries on from where the host clock stood.
        if (internal)
            internalBeat = juce::jmax (lastBlockEndBeat, 0.0);
    }

    if (internal)
    {
        // The internal clock starts from beat 0 on each transport start, even right after a clock
        // switch.
        if (! wasRunning)
            internalBeat = 0.0;

        blockStart = internalBeat;
        internalBeat += blockLength;
    }
    else
    {
        const auto ppq = position.hasValue() ? position->getPpqPosition() : juce::Optional<double>();
        blockStart = ppq.hasValue() ? *ppq : 0.0;
    }

    const auto blockEnd = blockStart + blockLength;
    // Jumps within two block lengths, or 0.1 beat for tiny blocks, count as continuous play: a
    // 0.02-beat block gets 0.1.
    const auto tolerance = juce::jmax (2.0 * blockLength, 0.1);

    const auto resetSchedule = [this]
    {
        nextStepBeat = blockStart;
        processor.currentRest = -1;
        sweep.restartAt (blockStart);
    };

    // A host jump backwards beyond tolerance, or a clock switch, ends notes and restarts the
    // schedule; the first running block restarts it without flushing.
    if (wasRunning && (clockSwitched || (! internal && blockStart < lastBlockEndBeat - tolerance)))
    {
        flushNotes (midi);
        resetSchedule();
    }
    else if (wasRunning)
    {
        // After a jump forwards the missed steps collapse into one at the block's start.
        if (nextStepBeat < blockStart - tolerance)
            nextStepBeat = blockStart;
    }
    else
    {
        resetSchedule();
    }

    wasRunning = true;
    lastBlockEndBeat = blockEnd;
    processor.currentBeat = blockStart;
    return blockEnd;
}

// Events timed in seconds keep their time in seconds; events timed in beats keep their beat.
void NoteGenerator::followTempo (double bpm)
{
    // Nothing is rescaled until a previous tempo is known.
    if (lastBpm > 0.0 && bpm != lastBpm)
    {
        const auto ratio = bpm / lastBpm;

        // A Free step keeps its distance in seconds: 2 beats ahead going from 120 to 60 bpm (ratio
        // 0.5) becomes 1 beat ahead.
        if (choiceIndexOf (processor.intervalModeValue) == 1 && nextStepBeat > blockStart)
            nextStepBeat = blockStart + (nextStepBeat - blockStart) * ratio;

        if (choiceIndexOf (processor.lengthModeValue) == 1 && heldNote >= 0 && noteOffBeat > blockStart)
            noteOffBeat = blockStart + (noteOffBeat - blockStart) * ratio;

        sweep.rescaleForTempo (blockStart, ratio);
    }

    lastBpm = bpm;
}

bool NoteGenerator::applyFreeze (juce::MidiBuffer& midi)
{
    if (isSwitchedOn (processor.freezeValue))
    {
        if (! freezeEngaged)
        {
            // Freeze re-sounds the last note only on its first block, and only when nothing is
            // held and no rest is running.
            const auto note = processor.lastNote.load();

            // Sound the last note again when freeze finds silence outside a rest.
            if (heldNote < 0 && note >= 0 && processor.currentRest.load() < 0)
            {
                addNoteOn (midi, note, clampVelocity (processor.lastVelocity.load()), 0);
                processor.soundingNote = note;
            }
        }

        freezeEngaged = true;
        return true;
    }

    if (freezeEngaged)
    {
        freezeEngaged = false;
        // Unfreezing resumes at this block's start: a step is due at once and a held note ends
        // here.
        nextStepBeat = blockStart;

        if (heldNote >= 0)
            noteOffBeat = blockStart;
    }

    return false;
}

void NoteGenerator::runStep (juce::MidiBuffer& midi, double bpm)
{
    auto& random = processor.random;
    const auto stepBeat = nextStepBeat;
    const auto m = sweep.morphAt (stepBeat, bpm);
    const auto offset = beatToSampleOffset (stepBeat);

    // Picks B with probability m: at m = 0.3 a draw below 0.7 picks A.
    const auto scale = random.nextDouble() < 1.0 - m ? 0 : 1;
    const auto& chosen = scale == 0 ? snapshotA : snapshotB;
    const auto slots = chosen.noteCount + chosen.restCount;

    // A scale with neither notes nor rests just waits one interval.
    if (slots == 0)
    {
        nextStepBeat += nextIntervalBeats (bpm);
        return;
    }

    const auto k = random.nextInt (slots);

    if (k >= chosen.noteCount)
    {
        // A rest takes the place of the interval; a held note still ends at its own time.
        const auto slot = chosen.rests[(size_t) (k - chosen.noteCount)];
        // Rest length in bars times four beats; its end becomes both the next step and the rest
        // mark checked at block starts.
        restEndBeat = nextStepBeat = stepBeat + 4.0 * restBars[(size_t) slot];
        processor.currentRest = slot;
        processor.currentRestScale = scale;
        addHistoryEntry (packRestEntry (slot, scale));
        return;
    }

    const auto pitchClass = chosen.notes[(size_t) k];

    // The ranges always run from A's towards B's, whichever scale was drawn.
    const auto octLo = interpolate (snapshotA.octMin, snapshotB.octMin, m);
    const auto octHi = juce::jmax (octLo, interpolate (snapshotA.octMax, snapshotB.octMax, m));
    const auto velLo = interpolate (snapshotA.velMin, snapshotB.velMin, m);
    const auto velHi = juce::jmax (velLo, interpolate (snapshotA.velMax, snapshotB.velMax, m));

    const auto octave = octLo + random.nextInt (octHi - octLo + 1);
    // The octave is raised by 2 before scaling: pitch class 0 in octave 3 with root 0 and no
    // transpose gives note 60.
    const auto note = pitchClass + 12 * (octave + 2) + chosen.root + (int) processor.transposeValue->load();
    // The step advances before the range check, so an out-of-range note skips its step and leaves
    // any held note sounding.
    nextStepBeat = stepBeat + nextIntervalBeats (bpm);

    if (note < 0 || note > 127)
        return;

    if (heldNote >= 0)
        addNoteOff (midi, offset);

    const auto velocity = clampVelocity (velLo + random.nextInt (velHi - velLo + 1));
    addNoteOn (midi, note, velocity, offset);
    // The note's end is timed from its step beat, not from the block.
    noteOffBeat = stepBeat + noteLengthBeats (bpm);

    // Published for display, for freeze to re-sound and for the history.
    processor.lastNote = note;
    processor.lastNoteScale = scale;
    processor.soundingNote = note;
    processor.lastPitchClass = pitchClass;
    processor.lastVelocity = velocity;
    processor.currentRest = -1;
    addHistoryEntry (packNoteEntry (note, scale, velocity));
}
