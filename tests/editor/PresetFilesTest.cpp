#include "editor/PresetFiles.h"
#include "engine/FactoryPresets.h"
#include "engine/OrvoAudioProcessor.h"
#include "tests/editor/FakeDesktop.h"
#include "tests/engine/ParameterSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>

#if JUCE_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace
{
class PresetFiles : public ::testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        return bytes;
    }

    // A saved file of this processor's tree with its text changed by edit, written as bytes.
    juce::File editedCopy (OrvoAudioProcessor& processor, const std::function<juce::String (juce::String)>& edit, const juce::String& name = "edited.orvo") const
    {
        const auto text = edit (createPresetText (processor.parameters));
        auto target = file (name);
        target.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return target;
    }

    float plain (OrvoAudioProcessor& processor, const juce::String& id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    static void setNormalised (OrvoAudioProcessor& processor, const juce::String& id, float normalised)
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
    }

    juce::TemporaryFile folder;

    void SetUp() override { folder.getFile().createDirectory(); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
};

TEST_F (PresetFiles, RoundTripEveryParameterAndNothingElse)
{
    OrvoAudioProcessor source;
    juce::Random random (7);

    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());

    const auto target = file ("all.orvo");
    ASSERT_TRUE (writePresetFile (source.parameters, target));

    OrvoAudioProcessor destination;
    destination.morphCC = 42;
    destination.transportRunning = true;
    destination.currentPresetIndex = 3;
    destination.setOutput ("synth:bells");

    ASSERT_TRUE (readPresetFile (destination.parameters, target));

    EXPECT_EQ (differingParameters (snapshotParameters (source), snapshotParameters (destination)), juce::StringArray());
    EXPECT_EQ (destination.morphCC.load(), 42);
    EXPECT_TRUE (destination.transportRunning.load());
    EXPECT_EQ (destination.currentPresetIndex.load(), 3);
    EXPECT_FALSE (destination.sweepResyncRequested.load());
    EXPECT_EQ (destination.getOutputKey(), "synth:bells");
}

TEST_F (PresetFiles, SavedPresetZeroMatchesTheFixtureByteForByte)
{
    OrvoAudioProcessor processor; // starts on factory preset 0
    const auto target = file ("preset-0.orvo");
    ASSERT_TRUE (writePresetFile (processor.parameters, target));

    const auto actual = bytesOf (target);
    const auto expected = bytesOf (juce::File (ORVO_EDITOR_TEST_DATA_DIR).getChildFile ("preset-0.orvo"));

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (actual.getData()), (int) actual.getSize());
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<OrvoState stateVersion=\"2\">\r\n"));
    EXPECT_TRUE (text.endsWith ("</OrvoState>\r\n"));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "a bare CR or LF";
    EXPECT_EQ (text.length() - text.replace ("<PARAM id=", "").length(), 64 * 10) << "one PARAM per parameter";

    if (actual != expected)
    {
        target.copyFileTo (juce::File::getCurrentWorkingDirectory().getChildFile ("preset-0.orvo.actual"));
        FAIL() << "differs from tests/editor/data/preset-0.orvo; see preset-0.orvo.actual in the working folder";
    }
}

TEST_F (PresetFiles, RootTagLoadsInAnyLetterCaseOnly)
{
    struct Case
    {
        const char* tag;
        bool loads;
    };

    for (const auto& c : { Case { "orvostate", true }, Case { "ORVOSTATE", true }, Case { "OrvoStates", false }, Case { "Orvo", false }, Case { "PluginState", false } })
    {
        OrvoAudioProcessor source;
        setNormalised (source, "morphPos", 0.75f);
        const auto f = editedCopy (source, [&c] (juce::String text)
                                   { return text.replace ("OrvoState", c.tag); });

        OrvoAudioProcessor destination;
        EXPECT_EQ (readPresetFile (destination.parameters, f), c.loads) << c.tag;
        EXPECT_EQ (plain (destination, "morphPos"), c.loads ? 75.0f : 0.0f) << c.tag;

        // The live tree keeps its type, so that the plug-in state saved next still loads.
        juce::MemoryBlock state;
        destination.getStateInformation (state);
        OrvoAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (plain (restored, "morphPos"), plain (destination, "morphPos")) << c.tag;
    }
}

TEST_F (PresetFiles, MissingEntryKeepsTheValueAndEntryWithoutValueGivesTheDefault)
{
    OrvoAudioProcessor source;
    setNormalised (source, "transpose", 1.0f);
    setNormalised (source, "synthVol", 0.1f);
    const auto f = editedCopy (source, [] (juce::String text)
                               {
        const auto start = text.indexOf ("<PARAM id=\"transpose\"");
        text = text.replaceSection (start, text.indexOf (start, "/>") + 2 - start, "");
        return text.replace ("<PARAM id=\"synthVol\" value=\"", "<PARAM id=\"synthVol\" was=\""); });

    OrvoAudioProcessor destination;
    setNormalised (destination, "transpose", 0.25f);
    setNormalised (destination, "synthVol", 0.9f);
    const auto transposeBefore = plain (destination, "transpose");
    const auto synthVolDefault = destination.parameters.getParameter ("synthVol")->convertFrom0to1 (destination.parameters.getParameter ("synthVol")->getDefaultValue());

    ASSERT_TRUE (readPresetFile (destination.parameters, f));
    EXPECT_EQ (plain (destination, "transpose"), transposeBefore);
    EXPECT_EQ (plain (destination, "synthVol"), synthVolDefault);
}

TEST_F (PresetFiles, DamagedFilesChangeNothing)
{
    OrvoAudioProcessor source;
    setNormalised (source, "morphPos", 0.5f);
    const auto valid = createPresetText (source.parameters);

    juce::MemoryBlock invalidUtf8 (valid.toRawUTF8(), valid.getNumBytesAsUTF8());
    static_cast<char*> (invalidUtf8.getData())[200] = (char) 0xc3; // a lead byte without its follower
    static_cast<char*> (invalidUtf8.getData())[201] = 'x';

    // Well-formed, but longer than the limit: refused before it is parsed.
    auto oversized = valid.replace ("</OrvoState>", "<!--" + juce::String::repeatedString ("x", (int) maxPresetFileBytes) + "--></OrvoState>");

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "not XML", juce::MemoryBlock ("morphPos=50", 11) },
        { "cut short", juce::MemoryBlock (valid.toRawUTF8(), valid.getNumBytesAsUTF8() / 2) },
        { "invalid UTF-8", invalidUtf8 },
        { "over 1 MiB", juce::MemoryBlock (oversized.toRawUTF8(), oversized.getNumBytesAsUTF8()) },
    };

    for (const auto& [name, bytes] : cases)
    {
        const auto f = file ("damaged.orvo");
        f.replaceWithData (bytes.getData(), bytes.getSize());
        if (bytes.isEmpty())
            f.create();

        OrvoAudioProcessor destination;
        setNormalised (destination, "morphPos", 0.2f);
        const auto before = snapshotParameters (destination);

        EXPECT_FALSE (readPresetFile (destination.parameters, f)) << name;
        EXPECT_EQ (differingParameters (before, snapshotParameters (destination)), juce::StringArray()) << name;
    }

    OrvoAudioProcessor destination;
    const auto before = snapshotParameters (destination);
    EXPECT_FALSE (readPresetFile (destination.parameters, file ("missing.orvo")));
    EXPECT_FALSE (readPresetFile (destination.parameters, folder.getFile()));
    EXPECT_FALSE (readPresetFile (destination.parameters, {}));
    EXPECT_EQ (differingParameters (before, snapshotParameters (destination)), juce::StringArray());
}

TEST_F (PresetFiles, OddNumbersAreReadAsThePluginStateReadsThem)
{
    struct Case
    {
        const char* text;
        float expected; // plain "morphPos"
    };

    for (const auto& c : { Case { "nan", 0.0f }, Case { "1e300", 100.0f }, Case { "-1e300", 0.0f }, Case { "inf", 100.0f }, Case { "1e30", 100.0f } })
    {
        OrvoAudioProcessor source;
        setNormalised (source, "morphPos", 0.4f);
        setNormalised (source, "intervalMode", 1.0f);
        const auto f = editedCopy (source, [&c] (juce::String text)
                                   {
            text = text.replace ("<PARAM id=\"morphPos\" value=\"40.0\"", juce::String ("<PARAM id=\"morphPos\" value=\"") + c.text + "\"");
            return text.replace ("<PARAM id=\"intervalMode\" value=\"2.0\"", juce::String ("<PARAM id=\"intervalMode\" value=\"") + c.text + "\""); });
        ASSERT_TRUE (f.loadFileAsString().contains (juce::String ("\"") + c.text + "\"")) << c.text;

        OrvoAudioProcessor destination;
        setNormalised (destination, "morphPos", 0.9f);
        ASSERT_TRUE (readPresetFile (destination.parameters, f)) << c.text;

        // Any NaN here would reach the audio thread as a choice index.
        EXPECT_EQ (plain (destination, "morphPos"), c.expected) << c.text;
        for (auto* parameter : destination.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << c.text;
    }
}

TEST_F (PresetFiles, FailedSaveWarnsAndLeavesTheTargetAsItWas)
{
    OrvoAudioProcessor processor;
    const auto existing = file ("existing.orvo");
    existing.replaceWithText ("old content");

    struct Case
    {
        const char* name;
        juce::File target;
        std::function<void()> before, after;
    };

    std::vector<Case> cases {
        { "folder missing", file ("no such folder").getChildFile ("x.orvo"), {}, {} },
        { "target is a folder", folder.getFile(), {}, {} },
    };

#if JUCE_LINUX
    // A full disk, as a file size limit: the temporary file stays short.
    rlimit savedLimit {};
    getrlimit (RLIMIT_FSIZE, &savedLimit);
    cases.push_back ({ "disk full", existing, [&savedLimit]
                       {
                           std::signal (SIGXFSZ, SIG_IGN);
                           rlimit small = savedLimit;
                           small.rlim_cur = 512;
                           setrlimit (RLIMIT_FSIZE, &small); },
                       [&savedLimit]
                       { setrlimit (RLIMIT_FSIZE, &savedLimit); } });
#endif

    for (const auto& c : cases)
    {
        FakeDesktop desktop;

        if (c.before)
            c.before();
        savePresetOrWarn (processor.parameters, c.target);
        if (c.after)
            c.after();

        ASSERT_EQ (desktop.boxes.size(), 1u) << c.name;
        const auto& box = desktop.boxes.front().options;
        EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::WarningIcon) << c.name;
        EXPECT_TRUE (box.getMessage().contains (c.target.getFullPathName())) << c.name;
        EXPECT_EQ (box.getNumButtons(), 1) << c.name;

        EXPECT_EQ (existing.loadFileAsString(), "old content") << c.name;
        EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << c.name << ": a temporary file was left behind";
    }

    // And a save that works shows nothing and replaces the old content.
    FakeDesktop desktop;
    savePresetOrWarn (processor.parameters, existing);
    EXPECT_TRUE (desktop.boxes.empty());
    EXPECT_TRUE (existing.loadFileAsString().startsWith ("<?xml"));
}
} // namespace
