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
        // Decoded here, before the Piano is published: a block that sees it never waits for the
        // decoding or does it on the audio thread.
        if (id == pianoSoundId)
            getPianoZones();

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
    // Room for a bypassed block's note ends and the incoming MIDI that follows them.
    bypassEvents.ensureSize (bypassEventBytes);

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
    bypassed = false;
    generator.generateNotes (buffer, midi);
    playOnOutputs (buffer, midi);

    hostParameterRefresh.blockFinished();
}

void OrvoAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    hostParameterRefresh.blockStarted();

    // Entering bypass ends every note the plug-in started, on every output, as a transport stop
    // does; while bypassed it starts none.
    bypassEvents.clear();

    if (! bypassed)
    {
        bypassed = true;
        generator.stop (bypassEvents);
    }

    // The instrument keeps running down its releases and echoes unheard, so that leaving bypass
    // sounds as after a stop; a bypassed instrument without inputs is silent.
    buffer.clear();
    playOnOutputs (buffer, bypassEvents);
    buffer.clear();
    outputPeak.exchange (0.0f);

    // The incoming MIDI passes on, after the note ends, so that none of them ends an incoming note.
    if (! bypassEvents.isEmpty())
    {
        bypassEvents.addEvents (midi, 0, -1, 0);
        midi.swapWith (bypassEvents);
    }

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
