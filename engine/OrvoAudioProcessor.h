#pragma once

#include "engine/HostParameterRefresh.h"
#include "engine/MidiOutputPort.h"
#include "engine/NoteGenerator.h"
#include "engine/OutputKeyHandOver.h"
#include "engine/PassedThroughMidi.h"
#include "engine/SynthEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// Raw value pointers of one scale's 23 parameters. Bound once by the constructor; the audio
// thread dereferences them without checks.
struct ScaleParameters
{
    std::array<std::atomic<float>*, 12> note {};
    std::array<std::atomic<float>*, 6> rest {};
    std::atomic<float>* octMin = nullptr;
    std::atomic<float>* octMax = nullptr;
    std::atomic<float>* velMin = nullptr;
    std::atomic<float>* velMax = nullptr;
    std::atomic<float>* root = nullptr;
};

class OrvoAudioProcessor : public juce::AudioProcessor
{
public:
    OrvoAudioProcessor();
    ~OrvoAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // Called by a plug-in wrapper while its host bypasses the plug-in.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    // Defined beside the window, not in the engine: the plug-in and the editor's tests get the
    // product's window, every other program a generic one (tests/support/HeadlessEditorEntry.cpp).
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size) override;
    // As setStateInformation; true when the block was a state of this program and was restored.
    bool restoreState (const void* data, int size);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Wrapper type Standalone or Undefined: internal instrument by default, MIDI output port live.
    bool hasStandaloneBehaviour() const noexcept;
    // Wrapper type exactly Standalone: PLAY/STOP transport, internal clock, "--pose".
    bool isStandaloneApplication() const noexcept;

    void bindScaleParameters (char letter, ScaleParameters& target);

    // Message thread. A sound key selects the internal instrument with that sound (and starts the
    // piano bank's decoding in the background when it is the Piano); any other key turns the instrument off and, with
    // standalone behaviour, opens it as a MIDI output device identifier; "" selects nothing.
    void setOutput (const juce::String& key);
    // Message thread. The sound key while the instrument is on, else the open device's identifier.
    juce::String getOutputKey();

    // Message thread: runs parameter writes the musician asked for in the window that go without a
    // gesture (a factory preset, a preset file). A host never has them refused as an old value
    // handed back.
    void runOwnEdits (const std::function<void()>& edits);

    // Puts the processor into the demonstration set-up of that identifier and starts the standalone
    // transport; an empty identifier changes nothing.
    void applyPose (const juce::String& identifier);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

    //==============================================================================
    // Values shared between the audio thread and the window. Single atomics, no lock; requests are
    // consumed by exchanging in their idle value, so each is acted on once.

    // Written by audio (every block); read by the main view and the output panel.
    std::atomic<bool> playing { false };
    // Written by audio (every running block): beat at the start of the last running block.
    std::atomic<double> currentBeat { 0.0 };
    // Written by audio: morph position 0..100 in effect; read by the editor refresh and morph bar.
    std::atomic<double> morphDisplay { 0.0 };
    // Written by audio on each note-on; read by the output panel. Freeze sounds it again.
    std::atomic<int> lastNote { -1 };
    // Written by audio (note-on, note-off, freeze, flush): the note now held, -1 when none.
    std::atomic<int> soundingNote { -1 };
    // Written by audio on each note-on: 0 = scale A, 1 = scale B.
    std::atomic<int> lastNoteScale { 0 };
    // Written by audio: rest slot 0..5 now resting, -1 when none; read by the rest selector.
    std::atomic<int> currentRest { -1 };
    // Written by audio on each rest: scale of the current rest.
    std::atomic<int> currentRestScale { 0 };
    // Written by audio on each note-on: velocity 1..127.
    std::atomic<int> lastVelocity { 0 };
    // Written by audio on each note-on: pitch class 0..11 before root and transpose.
    std::atomic<int> lastPitchClass { -1 };
    // Written by audio after the instrument renders; read by the level meter.
    std::atomic<float> outputPeak { 0.0f };
    // Written by audio in Random interval / length mode: index 0..3 of the last pick.
    std::atomic<int> randomIntervalIndex { -1 };
    std::atomic<int> randomLengthIndex { -1 };
    // Set by the message thread (PANIC); consumed by audio in the next block.
    std::atomic<bool> panicRequested { false };
    // Written by the constructor, state loading and the message thread; read by state saving and
    // the editor refresh. Factory preset 0..9 last applied, -1 when none or changed since.
    std::atomic<int> currentPresetIndex { -1 };
    // Written by the message thread (PLAY/STOP, set-ups); read by audio in the standalone application.
    std::atomic<bool> transportRunning { false };
    // Written by setOutput (message thread); read by audio, state saving and the output panel.
    std::atomic<bool> internalOutputActive { false };
    std::atomic<int> soundId { 0 };
    // Set by the morph bar (message thread) to 0..100; consumed by audio in running blocks.
    std::atomic<float> sweepSeekRequest { -1.0f };
    // Set by the morph bar menu (message thread); consumed by audio at the next controller message.
    std::atomic<bool> ccLearnArmed { false };
    // Written by audio (learning), state loading and the morph bar menu; read by audio and state
    // saving. Controller number 0..127 driving "morphPos", -1 = none.
    std::atomic<int> morphCC { -1 };
    // Set by the message thread when a preset is applied; consumed by audio in every block.
    std::atomic<bool> sweepResyncRequested { false };
    // Written by audio on each note-on and rest; read by the output panel. Entry k lies in slot
    // k mod 64; the count wraps.
    std::array<std::atomic<int>, 64> noteHistory {};
    std::atomic<std::uint32_t> noteHistoryCount { 0 };

    //==============================================================================
    // Switched by setOutput (message thread); the audio thread hands it the blocks while a device
    // is the output. Guarded by its own lock, which the audio thread only tries.
    MidiOutputPort midiOutputPort;

    // The internal instrument; audio thread only (prepared in prepareToPlay, rendered in
    // processBlock while internalOutputActive). Its peak reaches the window through outputPeak.
    SynthEngine synth;

    //==============================================================================
    // Audio thread only from here on.
    ScaleParameters scaleParamsA, scaleParamsB;

    std::atomic<float>* intervalModeValue = nullptr;
    std::atomic<float>* intervalSyncValue = nullptr;
    std::atomic<float>* intervalFreeValue = nullptr;
    std::atomic<float>* lengthModeValue = nullptr;
    std::atomic<float>* lengthSyncValue = nullptr;
    std::atomic<float>* lengthFreeValue = nullptr;
    std::atomic<float>* morphPosValue = nullptr;
    std::atomic<float>* autoSweepValue = nullptr;
    std::atomic<float>* morphDurModeValue = nullptr;
    std::atomic<float>* morphDurBarsValue = nullptr;
    std::atomic<float>* morphDurFreeValue = nullptr;
    std::atomic<float>* morphModeValue = nullptr;
    std::atomic<float>* morphCurveValue = nullptr;
    std::atomic<float>* tempoSourceValue = nullptr;
    std::atomic<float>* internalTempoValue = nullptr;
    std::atomic<float>* freezeValue = nullptr;
    std::atomic<float>* transposeValue = nullptr;
    std::atomic<float>* synthVolValue = nullptr;

    // The generator's only source of randomness; tests reseed it for a known stream.
    juce::Random random;

    // The note generator's state and operations; audio thread only.
    NoteGenerator generator { *this };

private:
    // Audio thread: the instrument renders the block's events, or the MIDI output device takes them.
    void playOnOutputs (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    // Audio thread only: whether the last block rendered the instrument.
    bool instrumentWasActive = false;
    // Audio thread only: whether the last block was bypassed; the generator's note ends of the block
    // that entered bypass; what bypass passed on that the receiver still holds, and its ends at
    // leaving bypass. Both buffers are ours alone and keep the room that prepareToPlay gives them.
    bool bypassed = false;
    juce::MidiBuffer bypassEntryEvents;
    PassedThroughMidi passedThrough;
    juce::MidiBuffer passedThroughEnds;

    // An output key restored by a state load off the message thread waits here for the message
    // thread: posted by setStateInformation on a host thread, applied on the message thread,
    // superseded by setOutput.
    OutputKeyHandOver outputHandOver { [this] (const juce::String& key)
                                       { setOutput (key); } };

    // Tells a plug-in host the values of a new instance once it runs it.
    HostParameterRefresh hostParameterRefresh { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoAudioProcessor)
};
