/*
 * Hosts the plug-in through HostedPlugin and checks what a VST3 host sees. The checks cover its
 * description and buses, the program names read from the component's unit info, and the names and
 * order of the first 64 parameters. A last test plays twenty blocks against a FakePlayHead and
 * needs every sample to be finite. Each test builds its own instance and asserts that it loaded
 * before touching it.
 */
#include "tests/host/HostedPlugin.h"
#include "tests/support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

TEST (Vst3Host, DescribesItselfAsTheInstrument)
{
    HostedPlugin plugin;
    // The bundle path goes into the failure message, so a failed load shows which file was tried.
    ASSERT_NE (plugin.instance, nullptr) << ORVO_VST3_BUNDLE << ": " << plugin.error;

    EXPECT_EQ (plugin.description.name, "Orvo Scale Vantor");
    EXPECT_EQ (plugin.description.manufacturerName, "Orvo Audio");
    EXPECT_EQ (plugin.description.version, "0.4.2");
    EXPECT_TRUE (plugin.description.isInstrument);
    EXPECT_TRUE (plugin.description.category.contains ("Instrument"));
    EXPECT_TRUE (plugin.description.category.contains ("Synth"));
    // An instrument with no audio input and one stereo output bus.
    EXPECT_EQ (plugin.description.numInputChannels, 0);
    EXPECT_EQ (plugin.description.numOutputChannels, 2);

    EXPECT_TRUE (plugin.instance->acceptsMidi());
    EXPECT_TRUE (plugin.instance->producesMidi());
    EXPECT_EQ (plugin.instance->getBusCount (false), 1);
    EXPECT_EQ (plugin.instance->getBus (false, 0)->getName(), "Output");
}

TEST (Vst3Host, NamesEveryProgramItDeclares)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    // JUCE's host shows no program list for a single program, so the lists are read as a
    // validator reads them, from the component's unit info.
    struct : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin.instance->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    // A successful queryInterface hands back a counted reference, which is released once the lists
    // have been read.
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, (void**) &units), Steinberg::kResultOk);
    auto programs = 0;

    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};
        ASSERT_EQ (units->getProgramListInfo (list, info), Steinberg::kResultOk);

        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            Steinberg::Vst::String128 name {};
            ASSERT_EQ (units->getProgramName (info.id, program, name), Steinberg::kResultOk);
            // A zero first UTF-16 character means the host would show an empty program name.
            EXPECT_NE (name[0], 0) << "list " << list << ", program " << program;
            ++programs;
        }
    }

    units->release();
    // Programs are counted across every list, so exactly one program may be declared in total.
    EXPECT_EQ (programs, 1);
}

TEST (Vst3Host, ListsTheParametersInHostOrder)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    juce::StringArray names;

    for (auto* parameter : plugin.instance->getParameters())
        names.add (parameter->getName (100));

    // Only the first 64 names are compared, so parameters listed after them don't fail the test.
    ASSERT_GE (names.size(), 64);

    juce::StringArray expected;

    // Each of A and B adds 12 notes, 2 octave bounds, 6 rests and 3 more, which makes 23. Together
    // with the 18 shared names that follow, this gives 46 + 18 = 64.
    for (auto prefix : { "A:", "B:" })
    {
        for (int i = 1; i <= 12; ++i)
            expected.add (juce::String (prefix) + " Note " + juce::String (i));

        expected.addArray ({ juce::String (prefix) + " Octave Min", juce::String (prefix) + " Octave Max" });

        for (auto rest : { "2", "1", "1/2", "1/4", "1/8", "1/16" })
            expected.add (juce::String (prefix) + " Rest " + rest);

        expected.addArray ({ juce::String (prefix) + " Root", juce::String (prefix) + " Velocity Min", juce::String (prefix) + " Velocity Max" });
    }

    expected.addArray ({ "Interval Mode", "Note Interval", "Interval (Free)", "Length Mode", "Note Length", "Length (Free)", "Morph Position", "Auto-Sweep", "Morph Duration Mode", "Morph Duration (bars)", "Morph Duration (time)", "Morph Mode", "Morph Curve", "Freeze", "Transpose", "Synth Volume", "Tempo Source", "Internal Tempo" });

    // Guards the expected list itself, so a miscounted list fails here rather than as a shifted
    // comparison.
    ASSERT_EQ (expected.size(), 64);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (names[i], expected[i]) << "position " << i + 1;
}

TEST (Vst3Host, PlaysBlocks)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    auto& instance = *plugin.instance;
    FakePlayHead playHead;
    instance.setPlayHead (&playHead);
    instance.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        midi.clear();
        // After each call the play head moves on by one block in quarter notes: 512 × 120 / 60 /
        // 48000 ≈ 0.0213 beats.
        instance.processBlock (buffer, midi);
        *playHead.ppq += 512.0 * 120.0 / 60.0 / 48000.0;

        // Both channels are scanned sample by sample, and the first NaN or infinity ends the test.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
    }

    instance.releaseResources();
}
