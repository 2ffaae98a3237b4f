#include "engine/OrvoAudioProcessor.h"
#include "tests/host/HostedPlugin.h"
#include "tests/support/FakePlayHead.h"
#include "tests/support/MidiReceiver.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

namespace
{
// Hands the component a state of the product with the internal instrument on that sound.
void selectInternalSound (juce::AudioPluginInstance& instance, const juce::String& soundKey)
{
    auto product = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    product->setOutput (soundKey);
    juce::MemoryBlock state;
    product->getStateInformation (state);

    struct : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);
    Steinberg::MemoryStream stream (state.getData(), (Steinberg::TSize) state.getSize());
    ASSERT_EQ (visitor.component->setState (&stream), Steinberg::kResultOk);

    // The output follows on the plug-in's message thread.
    juce::Thread::sleep (300);
}

struct Block
{
    std::vector<juce::MidiMessage> midi;
    float peak = 0.0f;
};
} // namespace

// The host bypasses the plug-in through the wrapper's bypass parameter while a note sounds: the
// host's MIDI gets the note's end as at a transport stop, then the incoming MIDI; nothing starts
// while bypassed; the internal instrument's note ends with it; leaving bypass goes on as after a
// stop, with a step at the first block's start.
TEST (Vst3Bypass, EndsTheSoundingNoteOnTheHostsMidiAndTheInstrument)
{
    for (const auto* sound : { "", "synth:organ" })
    {
        SCOPED_TRACE (sound);
        const auto internal = juce::String (sound).isNotEmpty();

        HostedPlugin plugin;
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        auto& instance = *plugin.instance;
        auto* bypass = instance.getBypassParameter();
        ASSERT_NE (bypass, nullptr);

        if (internal)
            selectInternalSound (instance, sound);

        FakePlayHead playHead;
        instance.setPlayHead (&playHead);
        instance.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer incoming;
        incoming.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), 0);

        const auto runBlock = [&] (bool withIncoming)
        {
            Block block;
            juce::MidiBuffer midi;

            if (withIncoming)
                midi.addEvents (incoming, 0, -1, 0);

            buffer.clear();
            instance.processBlock (buffer, midi);
            block.peak = buffer.getMagnitude (0, buffer.getNumSamples());

            if (playHead.isPlaying)
                *playHead.ppq += 512.0 * 120.0 / 60.0 / 48000.0;

            for (const auto metadata : midi)
                block.midi.push_back (metadata.getMessage().withTimeStamp (metadata.samplePosition));

            return block;
        };

        const auto untilANoteSounds = [&]
        {
            for (int i = 0; i < 200; ++i)
                for (const auto& m : runBlock (false).midi)
                    if (m.isNoteOn())
                        return m.getNoteNumber();

            return -1;
        };

        const auto enterBypass = [&] (int sounding)
        {
            bypass->setValue (1.0f);
            const auto entered = runBlock (true);
            ASSERT_EQ (entered.midi.size(), 4u);
            EXPECT_TRUE (entered.midi[0].isNoteOff() && entered.midi[0].getNoteNumber() == sounding && entered.midi[0].getChannel() == 1);
            EXPECT_TRUE (entered.midi[1].isAllNotesOff() && entered.midi[2].isAllNotesOff());
            EXPECT_TRUE (entered.midi[3].isNoteOn() && entered.midi[3].getChannel() == 2);
            EXPECT_EQ (entered.peak, 0.0f);

            // Two seconds bypassed: nothing starts, the incoming note passes on.
            for (int i = 0; i < 188; ++i)
            {
                const auto block = runBlock (true);
                ASSERT_EQ (block.midi.size(), 1u);
                EXPECT_EQ (block.midi[0].getChannel(), 2);
                EXPECT_EQ (block.peak, 0.0f);
            }
        };

        auto sounding = untilANoteSounds();
        ASSERT_GE (sounding, 0);
        float playingPeak = 0.0f;

        for (int i = 0; i < 4; ++i)
            playingPeak = juce::jmax (playingPeak, runBlock (false).peak);

        EXPECT_EQ (playingPeak > 0.01f, internal);
        enterBypass (sounding);

        // Leaving bypass while the transport plays starts afresh: the first step falls on the first
        // block's start (a rest may come first; a note then follows on the sixteenth grid).
        bypass->setValue (0.0f);
        auto startedAt = -1;

        for (int i = 0; i < 200 && startedAt < 0; ++i)
            for (const auto& m : runBlock (false).midi)
                if (m.isNoteOn() && startedAt < 0)
                    startedAt = i * 512 + (int) std::lround (m.getTimeStamp());

        ASSERT_GE (startedAt, 0);
        EXPECT_EQ (startedAt % 6000, 0) << startedAt;

        // Bypassed again with a note sounding, then stopped and let go: the note ended on entering
        // bypass, so only the incoming note that bypass passed on ends, and the instrument has
        // long gone quiet.
        sounding = untilANoteSounds();
        ASSERT_GE (sounding, 0);
        enterBypass (sounding);
        playHead.isPlaying = false;
        runBlock (false);
        bypass->setValue (0.0f);
        const auto left = runBlock (false);
        ASSERT_EQ (left.midi.size(), 1u);
        EXPECT_TRUE (left.midi[0].isNoteOff() && left.midi[0].getNoteNumber() == 64 && left.midi[0].getChannel() == 2);
        EXPECT_LT (left.peak, 0.1f * playingPeak + 1.0e-6f);

        instance.setPlayHead (nullptr);
        instance.releaseResources();
    }
}

// A musician plays through the bypassed plug-in on two channels: keys, the sustain and sostenuto
// pedals and a bend are still down when the host brings the plug-in back, and their releases come
// after. The host's MIDI gets their ends at once, each on its channel, ahead of the plug-in's own
// notes, and nothing for a key let go while bypassed; a receiver that ignores All Notes Off is left
// with nothing held once the transport stops.
TEST (Vst3Bypass, EndsWhatItPassedOnWhenTheHostBringsItBack)
{
    using juce::MidiMessage;

    juce::MidiBuffer pressed, letGo, released;
    pressed.addEvent (MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    pressed.addEvent (MidiMessage::noteOn (2, 64, (juce::uint8) 90), 16);
    pressed.addEvent (MidiMessage::controllerEvent (1, 64, 127), 32);
    pressed.addEvent (MidiMessage::controllerEvent (2, 66, 127), 48);
    pressed.addEvent (MidiMessage::pitchWheel (2, 12000), 64);
    pressed.addEvent (MidiMessage::noteOn (1, 62, (juce::uint8) 80), 80);
    letGo.addEvent (MidiMessage::noteOff (1, 62), 10);
    released.addEvent (MidiMessage::noteOff (1, 60), 0);
    released.addEvent (MidiMessage::noteOff (2, 64), 100);
    released.addEvent (MidiMessage::controllerEvent (1, 64, 0), 200);
    released.addEvent (MidiMessage::controllerEvent (2, 66, 0), 300);
    released.addEvent (MidiMessage::pitchWheel (2, 8192), 400);

    juce::StringArray ends;

    for (const auto& m : { MidiMessage::noteOff (1, 60, (juce::uint8) 0), MidiMessage::controllerEvent (1, 64, 0), MidiMessage::noteOff (2, 64, (juce::uint8) 0), MidiMessage::controllerEvent (2, 66, 0), MidiMessage::pitchWheel (2, 8192) })
        ends.add (m.getDescription());

    for (const auto generatorPlaying : { true, false })
    {
        SCOPED_TRACE (generatorPlaying ? "generator playing" : "generator stopped");

        HostedPlugin plugin;
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        auto& instance = *plugin.instance;
        auto* bypass = instance.getBypassParameter();
        ASSERT_NE (bypass, nullptr);

        FakePlayHead playHead;
        playHead.isPlaying = generatorPlaying;
        instance.setPlayHead (&playHead);
        instance.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        std::vector<MidiMessage> wire;

        const auto runBlock = [&] (const juce::MidiBuffer& incoming)
        {
            juce::MidiBuffer midi (incoming);
            buffer.clear();
            instance.processBlock (buffer, midi);

            if (playHead.isPlaying)
                *playHead.ppq += 512.0 * 120.0 / 60.0 / 48000.0;

            std::vector<MidiMessage> block;

            for (const auto metadata : midi)
                block.push_back (metadata.getMessage().withTimeStamp (metadata.samplePosition));

            wire.insert (wire.end(), block.begin(), block.end());
            return block;
        };

        const auto untilANoteSounds = [&]
        {
            for (int i = 0; i < 200; ++i)
                for (const auto& m : runBlock ({}))
                    if (m.isNoteOn())
                        return true;

            return false;
        };

        if (generatorPlaying)
        {
            ASSERT_TRUE (untilANoteSounds());
        }

        bypass->setValue (1.0f);
        runBlock (pressed);

        for (int i = 0; i < 10; ++i)
            runBlock (i == 5 ? letGo : juce::MidiBuffer());

        bypass->setValue (0.0f);
        const auto back = runBlock (released);
        ASSERT_GE (back.size(), (size_t) ends.size());
        juce::StringArray backEnds;

        for (size_t i = 0; i < back.size(); ++i)
        {
            if (i < (size_t) ends.size())
            {
                backEnds.add (back[i].getDescription());
                EXPECT_EQ (back[i].getTimeStamp(), 0.0);
            }
            else
            {
                EXPECT_TRUE (back[i].getChannel() == 1 && back[i].isNoteOnOrOff()) << back[i].getDescription();
            }
        }

        EXPECT_EQ (backEnds, ends);
        EXPECT_EQ (generatorPlaying, untilANoteSounds());

        playHead.isPlaying = false;
        runBlock ({});
        EXPECT_EQ (leftOpenAtReceiver (wire).joinIntoString (" "), juce::String());

        instance.setPlayHead (nullptr);
        instance.releaseResources();
    }
}
