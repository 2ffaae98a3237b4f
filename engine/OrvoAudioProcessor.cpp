#include "engine/OrvoAudioProcessor.h"

#include "engine/DemonstrationSetups.h"
#include "engine/FactoryPresets.h"
#include "engine/Parameters.h"
#include "engine/PianoSampleBank.h"
#include "engine/SavedState.h"
#include "engine/SoundTable.h"
#include "engine/TerminationSignals.h"
#include "engine/WrapperStateLoad.h"

#include <cmath>
#include <utility>

namespace
{
// Puts the events of lead, all at sample 0, ahead of everything in midi without copying midi's own
// events, however many: a MIDI buffer holds its events one after another, so lead's go in front as
// they stand. midi grows by lead's bytes alone, as it does when the generator adds its events.
void putInFront (juce::MidiBuffer& midi, const juce::MidiBuffer& lead)
{
    jassert (lead.isEmpty() || lead.getLastEventTime() == 0);

    if (! lead.isEmpty())
        midi.data.insertArray (0, lead.data.begin(), lead.data.size());
}
} // namespace

OrvoAudioProcessor::OrvoAudioProcessor() :
    juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameters (*this, nullptr, "OrvoState", createParameterLayout())
{
    bindScaleParameters ('a', scaleParamsA);
    bindScaleParameters ('b', scaleParamsB);

    intervalModeValue = parameters.getRawParameterValue ("intervalMode");
    intervalSyncValue = parameters.getRawParameterValue ("intervalSync");
    intervalFreeValue = parameters.getRawParameterValue ("intervalFree");
    lengthModeValue = parameters.getRawParameterValue ("lengthMode");
    lengthSyncValue = parameters.getRawParameterValue ("lengthSync");
    lengthFreeValue = parameters.getRawParameterValue ("lengthFree");
    morphPosValue = parameters.getRawParameterValue ("morphPos");
    autoSweepValue = parameters.getRawParameterValue ("autoSweep");
    morphDurModeValue = parameters.getRawParameterValue ("morphDurMode");
    morphDurBarsValue = parameters.getRawParameterValue ("morphDurBars");
    morphDurFreeValue = parameters.getRawParameterValue ("morphDurFree");
    morphModeValue = parameters.getRawParameterValue ("morphMode");
    morphCurveValue = parameters.getRawParameterValue ("morphCurve");
    tempoSourceValue = parameters.getRawParameterValue ("tempoSource");
    internalTempoValue = parameters.getRawParameterValue ("internalTempo");
    freezeValue = parameters.getRawParameterValue ("freeze");
    transposeValue = parameters.getRawParameterValue ("transpose");
    synthVolValue = parameters.getRawParameterValue ("synthVol");

    // A new instance starts on the first factory preset, not on the layout's defaults.
    applyFactoryPreset (parameters, getFactoryPresets().front());
    currentPresetIndex = 0;

    // The standalone program starts on the internal instrument with its first sound; the plug-in
    // sends MIDI to the host only.
    setOutput (hasStandaloneBehaviour() ? soundKeyForId (0) : juce::String());

    if (isStandaloneApplication())
    {
        // The holder creates the processor on the message thread, after the framework's own
        // Ctrl+C handling, which quits without saving the plug-in state.
        quitOnTerminationSignals();
        applyPose (getPoseArgument());
    }
}

OrvoAudioProcessor::~OrvoAudioProcessor()
{
    // A hand-over still queued on the message thread must not reach a processor being destroyed.
    outputHandOver.cancel();
    hostParameterRefresh.cancel();
}

bool OrvoAudioProcessor::hasStandaloneBehaviour() const noexcept
{
    return wrapperType == wrapperType_Standalone || wrapperType == wrapperType_Undefined;
}

bool OrvoAudioProcessor::isStandaloneApplication() const noexcept
{
    return wrapperType == wrapperType_Standalone;
}

void OrvoAudioProcessor::setOutput (const juce::String& key)
{
    // A choice made now wins over a key that a state load on another thread left pending.
    outputHandOver.supersede();

    const auto id = findSoundByKey (key);

    if (id >= 0)
    {
        // Decoded in the background, so that neither a state load nor the window waits for it;
        // the Piano is silent until its bank is there, and the audio thread never waits for it.
        if (id == pianoSoundId)
            requestPianoZones();

        soundId.exchange (id);
        internalOutputActive.exchange (true);
        midiOutputPort.openDevice ({});
        return;
    }

    internalOutputActive.exchange (false);
    midiOutputPort.openDevice (hasStandaloneBehaviour() ? key : juce::String());
}

juce::String OrvoAudioProcessor::getOutputKey()
{
    if (internalOutputActive.load())
        return soundKeyForId (soundId.load());

    return midiOutputPort.getDeviceIdentifier();
}

void OrvoAudioProcessor::bindScaleParameters (char letter, ScaleParameters& target)
{
    const auto s = juce::String::charToString ((juce::juce_wchar) (juce::uint8) letter);

    for (size_t i = 0; i < target.note.size(); ++i)
        target.note[i] = parameters.getRawParameterValue (s + "Note" + juce::String ((int) i));

    for (size_t j = 0; j < target.rest.size(); ++j)
        target.rest[j] = parameters.getRawParameterValue (s + "Rest" + juce::String ((int) j));

    target.octMin = parameters.getRawParameterValue (s + "OctMin");
    target.octMax = parameters.getRawParameterValue (s + "OctMax");
    target.velMin = parameters.getRawParameterValue (s + "VelMin");
    target.velMax = parameters.getRawParameterValue (s + "VelMax");
    target.root = parameters.getRawParameterValue (s + "Root");
}

const juce::String OrvoAudioProcessor::getName() const
{
    return "Orvo Scale Vantor";
}

void OrvoAudioProcessor::prepareToPlay (double sampleRate, int)
{
    generator.prepare();
    synth.prepare (sampleRate);
    // Room for the generator's note ends on entering bypass, and for every end of what bypass
    // passed on.
    bypassEntryEvents.ensureSize (256);
    passedThroughEnds.ensureSize (PassedThroughMidi::maxEndBytes);

    // A host prepares the plug-in only after it has connected to it and built its controls from
    // the declared defaults; the preset applied by the constructor reaches them once it runs.
    if (! hasStandaloneBehaviour())
        hostParameterRefresh.requestOnce();
}

void OrvoAudioProcessor::releaseResources()
{
}

void OrvoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    hostParameterRefresh.blockStarted();

    // Leaving bypass goes on as after a transport stop: the generator's next running block starts
    // its schedule afresh.
    const auto leavingBypass = std::exchange (bypassed, false);
    generator.generateNotes (buffer, midi);
    playOnOutputs (buffer, midi);

    // From now on the generator takes the incoming MIDI for itself, so the releases of what bypass
    // passed on would never reach the host: they go out here, ahead of the generator's first notes
    // and only to the host, as the instrument and the device never had what they end.
    if (leavingBypass)
    {
        passedThroughEnds.clear();
        passedThrough.endOpen (passedThroughEnds);
        putInFront (midi, passedThroughEnds);
    }

    hostParameterRefresh.blockFinished();
}

void OrvoAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    hostParameterRefresh.blockStarted();

    // Entering bypass ends every note the plug-in started, on every output, as a transport stop
    // does; while bypassed it starts none.
    bypassEntryEvents.clear();

    if (! bypassed)
    {
        bypassed = true;
        generator.stop (bypassEntryEvents);
    }

    // The instrument keeps running down its releases and echoes unheard, so that leaving bypass
    // sounds as after a stop; a bypassed instrument without inputs is silent.
    buffer.clear();
    playOnOutputs (buffer, bypassEntryEvents);
    buffer.clear();
    outputPeak.exchange (0.0f);

    // The incoming MIDI passes on where the host put it, however much there is, after the note
    // ends, so that none of them ends an incoming note.
    passedThrough.follow (midi);
    putInFront (midi, bypassEntryEvents);

    hostParameterRefresh.blockFinished();
}

void OrvoAudioProcessor::playOnOutputs (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const auto instrumentActive = internalOutputActive.load();
    const auto switchedOn = instrumentActive && ! instrumentWasActive;
    instrumentWasActive = instrumentActive;

    if (instrumentActive)
    {
        // The note-offs of the notes it held went elsewhere while it was off.
        if (switchedOn)
            synth.releaseHeldVoices();

        // -100 dB and below is silence.
        const auto volume = synthVolValue->load();
        const auto gain = volume > -100.0f ? std::pow (10.0f, volume * 0.05f) : 0.0f;
        synth.renderBlock (buffer, midi, soundId.load(), gain);
        outputPeak.exchange (synth.peak);
    }
    else if (hasStandaloneBehaviour() && ! midi.isEmpty())
    {
        midiOutputPort.sendBlock (midi, getSampleRate());
    }
}

double OrvoAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool OrvoAudioProcessor::acceptsMidi() const
{
    return true;
}

bool OrvoAudioProcessor::producesMidi() const
{
    return true;
}

bool OrvoAudioProcessor::hasEditor() const
{
    return true;
}

int OrvoAudioProcessor::getNumPrograms()
{
    return 1;
}

int OrvoAudioProcessor::getCurrentProgram()
{
    return 0;
}

void OrvoAudioProcessor::setCurrentProgram (int)
{
}

const juce::String OrvoAudioProcessor::getProgramName (int)
{
    // Hosts and validators expect every program they are shown to have a name.
    return "Default";
}

void OrvoAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void OrvoAudioProcessor::applyPose (const juce::String& identifier)
{
    if (identifier.isEmpty())
        return;

    transportRunning = true;

    if (const auto* setup = findDemonstrationSetup (identifier))
    {
        applyFactoryPreset (parameters, getFactoryPresets()[(size_t) setup->presetIndex]);
        currentPresetIndex = setup->presetIndex;

        for (const auto& write : setup->writes)
            writePlainParameter (parameters, write.identifier, write.plainValue);

        setOutput (setup->outputKey);
    }

    sweepResyncRequested = true;
}

void OrvoAudioProcessor::runOwnEdits (const std::function<void()>& edits)
{
    hostParameterRefresh.runOwnEdits (edits);
}

void OrvoAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    state.setProperty ("stateVersion", 2, nullptr);
    state.setProperty ("morphCC", morphCC.load(), nullptr);
    // A key the reader would refuse (no device identifier is that long) is left out, so that the
    // state still loads.
    const auto outputKey = withXmlCharactersOnly (getOutputKey());
    state.setProperty ("standaloneOutput", outputKey.length() <= maxOutputKeyLength ? outputKey : juce::String(), nullptr);
    state.setProperty ("currentPreset", currentPresetIndex.load(), nullptr);

    if (const auto xml = state.createXml())
        writeStateBlock (*xml, destination);
}

void OrvoAudioProcessor::setStateInformation (const void* data, int size)
{
    restoreState (data, size);
}

bool OrvoAudioProcessor::restoreState (const void* data, int size)
{
    const auto state = readStateTree (data, size, parameters);

    if (! state.isValid())
        return false;

    hostParameterRefresh.restoreStarting();
    replaceParameterState (parameters, state);
    morphCC = (int) state.getProperty ("morphCC", -1);

    if (state.hasProperty ("currentPreset"))
    {
        currentPresetIndex = (int) state.getProperty ("currentPreset");
    }
    else
    {
        // A state of another version: its parameters with the first factory preset over them.
        applyFactoryPreset (parameters, getFactoryPresets().front());
        currentPresetIndex = 0;
    }

    hostParameterRefresh.restoreFinished();

    const auto outputKey = state.hasProperty ("standaloneOutput")
                               ? state.getProperty ("standaloneOutput").toString()
                               : juce::String (hasStandaloneBehaviour() ? "synth" : "");

    // A host may load on a thread of its own (JUCE's VST3 wrapper on Linux does so whenever no
    // editor is open); the output then follows on the message thread instead of being lost.
    if (juce::MessageManager::existsAndIsCurrentThread())
        setOutput (outputKey);
    else
        outputHandOver.post (outputKey);

    return true;
}

bool loadStateForWrapper (juce::AudioProcessor& processor, const void* data, int size)
{
    auto* orvo = dynamic_cast<OrvoAudioProcessor*> (&processor);
    return orvo != nullptr && orvo->restoreState (data, size);
}

bool OrvoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::stereo() || main == juce::AudioChannelSet::mono();
}
