/*
 * Tests processor-wide behaviour: a new instance's state, how the wrapper type sets standalone
 * behaviour and the default output, which output bus layouts are accepted, and that processBlock
 * makes no heap allocation under heavy load. Each test builds its processors through
 * makeProcessor. The allocation test also drives a FakePlayHead and, in one case, a fake MIDI
 * device attached to the processor's output port, and it counts allocations only around the
 * processBlock call.
 */
#include "engine/FactoryPresets.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeMidiDevice.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

using WrapperType = juce::AudioProcessor::WrapperType;

TEST (Processor, NewInstanceStartsOnTheFirstPreset)
{
    auto fresh = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    auto reference = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // Applying preset 1 and then preset 0 means the reference's values come from preset 0, not
    // from the constructor's defaults. A fresh instance must match them, parameter by parameter in
    // normalised form.
    applyFactoryPreset (reference->parameters, getFactoryPresets()[1]);
    applyFactoryPreset (reference->parameters, getFactoryPresets()[0]);

    for (int i = 0; i < fresh->getParameters().size(); ++i)
        EXPECT_EQ (fresh->getParameters()[i]->getValue(), reference->getParameters()[i]->getValue()) << i;

    EXPECT_EQ (fresh->currentPresetIndex.load(), 0);
    EXPECT_EQ (fresh->morphCC.load(), -1);
    EXPECT_FALSE (fresh->transportRunning.load());
    EXPECT_EQ (fresh->soundId.load(), 0);
    EXPECT_EQ (fresh->getName(), "Orvo Scale Vantor");
    EXPECT_TRUE (fresh->acceptsMidi());
    EXPECT_TRUE (fresh->producesMidi());
    EXPECT_FALSE (fresh->isMidiEffect());
    EXPECT_EQ (fresh->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (fresh->getNumPrograms(), 1);
    EXPECT_TRUE (fresh->hasEditor());
}

TEST (Processor, WrapperTypeDecidesTheDeliverableTerms)
{
    struct Case
    {
        WrapperType type;
        bool standaloneBehaviour, standaloneApplication;
    };

    // An undefined wrapper counts as standalone behaviour without being a standalone application.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, true, true },
        { juce::AudioProcessor::wrapperType_Undefined, true, false },
        { juce::AudioProcessor::wrapperType_VST3, false, false },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (c.type);
        EXPECT_EQ (processor->hasStandaloneBehaviour(), c.standaloneBehaviour) << c.type;
        EXPECT_EQ (processor->isStandaloneApplication(), c.standaloneApplication) << c.type;
        // The internal instrument is the default output only with standalone behaviour.
        EXPECT_EQ (processor->internalOutputActive.load(), c.standaloneBehaviour) << c.type;
    }
}

TEST (Processor, BusLayouts)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    ASSERT_EQ (processor->getBusCount (false), 1);
    ASSERT_EQ (processor->getBusCount (true), 0);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor->getBus (false, 0)->isEnabledByDefault());

    // Only mono or stereo on the single output bus is accepted. Disabled and surround layouts are
    // refused, and so is a layout with no output bus.
    const std::vector<std::pair<juce::AudioChannelSet, bool>> cases {
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& [set, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), accepted) << set.getDescription();
    }

    EXPECT_FALSE (processor->checkBusesLayoutSupported ({})); // no output bus at all
}

TEST (Processor, ProcessBlockDoesNotAllocate)
{
    const struct
    {
        juce::AudioProcessor::WrapperType type;
        const char* output; // null for the wrapper's default
    } cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, nullptr },
        { juce::AudioProcessor::wrapperType_VST3, nullptr },
        // The port's path to a device, with a fake for the device: juce::MidiOutput itself queues
        // each event with an allocation.
        { juce::AudioProcessor::wrapperType_Standalone, "dev-1" },
    };

    for (const auto& c : cases)
    {
        const auto type = c.type;
        // A fresh fake device set and processor are made for each row, so no state carries across
        // rows.
        FakeMidiDevices devices ({ "dev-1" });
        auto processor = makeProcessor (type);

        if (c.output != nullptr)
        {
            devices.attachTo (processor->midiOutputPort);
            processor->setOutput (c.output);
        }

        // morphCC is set to the same controller number as the incoming controller event added
        // below.
        processor->transportRunning = true;
        processor->morphCC = 1;

        // Dense notes of random lengths and a running looped sweep.
        setPlainValue (*processor, "intervalSync", 9.0f);
        setPlainValue (*processor, "lengthMode", 2.0f);
        setPlainValue (*processor, "internalTempo", 300.0f);
        setPlainValue (*processor, "autoSweep", 1.0f);
        setPlainValue (*processor, "morphMode", 1.0f);
        setPlainValue (*processor, "morphDurBars", 0.0f);

        FakePlayHead head;
        head.bpm = 300.0;
        processor->setPlayHead (&head);
        // The first block is 512 samples at 48 kHz. Measured blocks then mix 64 and 512 samples,
        // so a change of block size is covered.
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi, incoming;
        // The output buffer is sized up front so events added during processBlock need not grow
        // it, which would otherwise count as an allocation.
        midi.ensureSize (8192);
        incoming.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 3);
        incoming.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 7);

        std::size_t allocations = 0;
        int noteOns = 0;

        // Runs one block on a view of the first numSamples samples and refills the MIDI buffer
        // with the two incoming events. It counts allocations only around processBlock, tallies
        // the note-ons produced, and then advances the play head. For 512 samples at 300 bpm and
        // 48 kHz the head moves 512 × 300 / 60 / 48000, about 0.053 quarter notes.
        const auto runBlock = [&] (int numSamples)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, numSamples);
            midi.clear();
            midi.addEvents (incoming, 0, -1, 0);

            {
                AllocationCounter counter;
                processor->processBlock (view, midi);
                allocations += counter.count();
            }

            for (const auto metadata : midi)
                noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;

            *head.ppq += numSamples * *head.bpm / 60.0 / 48000.0;
        };

        runBlock (512); // the first block may size what it needs
        // The count is reset so only the 400 measured blocks are judged.
        allocations = 0;

        for (int i = 0; i < 400; ++i)
        {
            // Seek, panic, freeze, the sweep's end with its write-back, and a stop and start.
            if (i == 100)
                processor->sweepSeekRequest = 30.0f;
            if (i == 150)
                processor->panicRequested = true;
            if (i == 200 || i == 220)
                setPlainValue (*processor, "freeze", i == 200 ? 1.0f : 0.0f);
            if (i == 250)
                setPlainValue (*processor, "autoSweep", 0.0f);
            // Blocks 300 to 309 run with both the processor flag and the play head stopped, and
            // block 310 restarts both.
            if (i == 300 || i == 310)
                processor->transportRunning = head.isPlaying = (i == 310);

            // Every third block (i = 0, 3, 6 and so on) is 64 samples, and the rest are 512.
            runBlock (i % 3 == 0 ? 64 : 512);
        }

        EXPECT_EQ (allocations, 0u) << type << " " << (c.output != nullptr ? c.output : "");
        // More than 100 note-ons shows the blocks did real work rather than running idle with
        // nothing to allocate.
        EXPECT_GT (noteOns, 100) << type;

        if (c.output != nullptr)
        {
            // In the device row, more than 100 "block" entries on the fake device show that the
            // events went out through the port.
            EXPECT_GT (devices.entries ("block").size(), 100u);
        }

        // The play head is local to this iteration, so the processor must drop its pointer before
        // the head goes out of scope.
        processor->setPlayHead (nullptr);
    }
}
