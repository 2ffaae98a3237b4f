#pragma once

#include "engine/OrvoAudioProcessor.h"
#include "tests/support/FakePlayHead.h"

#include <functional>
#include <memory>
#include <vector>

// A processor made as the given wrapper would make it, its random stream seeded with 1.
std::unique_ptr<OrvoAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type);

// Sets a parameter by its plain value, as a host would.
void setPlainValue (OrvoAudioProcessor& processor, const juce::String& identifier, float plainValue);
float getPlainValue (OrvoAudioProcessor& processor, const juce::String& identifier);

struct CollectedEvent
{
    int block = 0; // index of the block, counted from 0 for each runner
    int offset = 0; // sample offset inside the block
    juce::int64 sample = 0; // sample position counted from the runner's first block
    juce::MidiMessage message;
};

// Drives a processor block by block and collects the MIDI it emits.
class ProcessorRunner
{
public:
    ProcessorRunner (OrvoAudioProcessor& processor, double sampleRate, int blockSize, int numChannels = 2);

    // Calls prepareToPlay again, for example after a sample rate change.
    void prepare (double sampleRate, int blockSize);

    // Runs one block of the given size (the runner's block size when negative), with optional
    // incoming MIDI; returns the events of that block. A play head set here is also advanced
    // by the block's length when it is playing and advancePlayHead is true.
    std::vector<CollectedEvent> runBlock (int numSamples = -1, const juce::MidiBuffer& incoming = {});

    // Runs several blocks; beforeBlock (when given) runs before each with the block's index.
    std::vector<CollectedEvent> run (int numBlocks, const std::function<void (int)>& beforeBlock = {});

    // Attaches a fake host transport that the runner moves forward by each block's length.
    FakePlayHead& attachPlayHead();

    bool advancePlayHead = true;
    juce::AudioBuffer<float> buffer;

    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }

private:
    OrvoAudioProcessor& processor;
    std::unique_ptr<FakePlayHead> playHead;
    double sampleRate;
    int blockSize;
    int numChannels;
    int blockIndex = 0;
    juce::int64 samplePosition = 0;
    juce::MidiBuffer midi;
};

// Messages only, in order, for tables of expected events.
std::vector<juce::MidiMessage> messagesOf (const std::vector<CollectedEvent>& events);
