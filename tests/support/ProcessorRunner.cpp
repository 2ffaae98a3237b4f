/*
 * Builds processors for tests and drives them block by block through one reused audio buffer and
 * MIDI buffer. runBlock copies the incoming MIDI into the shared buffer and calls processBlock. It
 * then reads the same buffer back as the processor's output, tagging each event with its block
 * index, its offset and its absolute sample position. After each block it moves an attached play
 * head forward by the block's length.
 */
#include "tests/support/ProcessorRunner.h"

std::unique_ptr<OrvoAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    // The wrapper type must be set before construction and reset right after, so processors made
    // later are not built as that wrapper.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<OrvoAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // A known stream in every test; a test that wants another one reseeds.
    processor->random.setSeed (1);
    return processor;
}

void setPlainValue (OrvoAudioProcessor& processor, const juce::String& identifier, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (identifier);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float getPlainValue (OrvoAudioProcessor& processor, const juce::String& identifier)
{
    return processor.parameters.getRawParameterValue (identifier)->load();
}

ProcessorRunner::ProcessorRunner (OrvoAudioProcessor& p, double rate, int size, int channels) :
    processor (p), sampleRate (rate), blockSize (size), numChannels (channels)
{
    prepare (rate, size);
}

void ProcessorRunner::prepare (double rate, int size)
{
    sampleRate = rate;
    blockSize = size;
    // At least one sample, so a zero block size still gives a valid buffer.
    buffer.setSize (numChannels, juce::jmax (size, 1));
    midi.ensureSize (4096);
    processor.setRateAndBufferSizeDetails (rate, size);
    processor.prepareToPlay (rate, size);
}

FakePlayHead& ProcessorRunner::attachPlayHead()
{
    playHead = std::make_unique<FakePlayHead>();
    processor.setPlayHead (playHead.get());
    return *playHead;
}

std::vector<CollectedEvent> ProcessorRunner::runBlock (int numSamples, const juce::MidiBuffer& incoming)
{
    if (numSamples < 0)
        numSamples = blockSize;

    // The buffer only grows, and avoidReallocating keeps its memory when a smaller block follows.
    if (buffer.getNumSamples() < numSamples)
        buffer.setSize (numChannels, numSamples, false, false, true);

    // The view covers exactly numSamples of the larger buffer, so the processor sees the requested
    // block length.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    midi.clear();
    midi.addEvents (incoming, 0, -1, 0);

    processor.processBlock (view, midi);

    std::vector<CollectedEvent> events;

    // After processBlock, midi holds what the processor emitted, not what was passed in.
    for (const auto metadata : midi)
        events.push_back ({ blockIndex, metadata.samplePosition, samplePosition + metadata.samplePosition, metadata.getMessage() });

    if (playHead != nullptr && advancePlayHead && playHead->isPlaying && playHead->ppq && playHead->bpm)
        *playHead->ppq += numSamples * *playHead->bpm / 60.0 / sampleRate;

    ++blockIndex;
    samplePosition += numSamples;
    return events;
}

std::vector<CollectedEvent> ProcessorRunner::run (int numBlocks, const std::function<void (int)>& beforeBlock)
{
    std::vector<CollectedEvent> all;

    for (int i = 0; i < numBlocks; ++i)
    {
        if (beforeBlock)
            beforeBlock (i);

        // Each block uses the runner's block size and no incoming MIDI; beforeBlock can change
        // parameters or the play head before it runs.
        auto events = runBlock();
        all.insert (all.end(), events.begin(), events.end());
    }

    return all;
}

std::vector<juce::MidiMessage> messagesOf (const std::vector<CollectedEvent>& events)
{
    std::vector<juce::MidiMessage> messages;

    for (const auto& e : events)
        messages.push_back (e.message);

    return messages;
}
