/*
 * Tests StandaloneSettings, the holder of the standalone app's settings, against a temporary
 * folder that SetUp creates and TearDown deletes. Each test builds a holder on a path, calls
 * load() before using it and save() to write, then checks three things: the file on disk, the
 * ".refused" sibling that takes rejected content, and what the framework's own PropertiesFile
 * reads from the same file. filesInFolder counts what is left in the folder, so a stray temporary
 * or backup file fails a test.
 */
#include "editor/StandaloneSettings.h"
#include "tests/support/HostileXml.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <sys/stat.h>
#endif

namespace
{
class StandaloneSettingsFile : public ::testing::Test
{
protected:
    // The refused copy's name is built from this file name plus ".refused", so the tests find it
    // from this one path.
    juce::File settingsFile() const { return folder.getFile().getChildFile ("Orvo Scale Vantor.settings"); }

    // Non-recursive, and it lists folders as well as files, so any file or directory left behind
    // changes the count.
    juce::Array<juce::File> filesInFolder() const { return folder.getFile().findChildFiles (juce::File::findFilesAndDirectories, false, "*"); }

    // Used only for a unique path: SetUp makes it a directory and TearDown removes it with its
    // contents.
    juce::TemporaryFile folder;

    void SetUp() override { folder.getFile().createDirectory(); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
};

// The holder sets XML as the framework's PropertySet does, and reads it back with getXmlValue.
TEST_F (StandaloneSettingsFile, KeepsWhatTheFrameworkSetsAndLoadsTheFrameworksFiles)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    // The attribute holds quotes, angle brackets and an ampersand, so the XML stored inside a
    // property value round-trips only if it is escaped and unescaped correctly.
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "in \"1\" <&>");

    {
        // Scoped so that the holder is gone before the file is read back; only what save() wrote
        // can be seen.
        StandaloneSettings settings (settingsFile());
        // The file does not exist yet, and load() still reports success, as the missing-file test
        // also shows.
        EXPECT_TRUE (settings.load());
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("windowX", 17);
        settings.setValue ("filterState", "VkMyIQ==");
        ASSERT_TRUE (settings.save());
    }

    // The framework's own reader sees the same settings, so files go both ways.
    juce::PropertiesFile framework (settingsFile(), {});
    EXPECT_EQ (framework.getIntValue ("windowX"), 17);
    EXPECT_EQ (framework.getValue ("filterState"), "VkMyIQ==");
    ASSERT_NE (framework.getXmlValue ("audioSetup"), nullptr);
    EXPECT_TRUE (framework.getXmlValue ("audioSetup")->isEquivalentTo (&setup, false));

    StandaloneSettings loaded (settingsFile());
    EXPECT_TRUE (loaded.load());
    // Compares the whole key/value table, so the holder neither adds nor drops anything the
    // framework would see.
    EXPECT_EQ (loaded.getAllProperties(), framework.getAllProperties());
    ASSERT_NE (loaded.getXmlValue ("audioSetup"), nullptr);
    EXPECT_TRUE (loaded.getXmlValue ("audioSetup")->isEquivalentTo (&setup, false));
    // Exactly one entry: save leaves no temporary or backup file beside the settings.
    EXPECT_EQ (filesInFolder().size(), 1);
}

// Anything else is moved aside unchanged, and the program starts on empty settings that it can
// write again.
TEST_F (StandaloneSettingsFile, RefusedFilesAreMovedAsideAndTheSettingsStartEmpty)
{
    const auto nested = "<PROPERTIES><VALUE name=\"audioSetup\">" + hostileXml::nested ("DEVICESETUP", 30000) + "</VALUE></PROPERTIES>";
    // Four refusals: a value nested 30000 deep, text that is not XML, an unclosed root, and an
    // empty file.
    const juce::String texts[] = { nested, "CPRP binary", "<PROPERTIES>", "" };

    for (const auto& text : texts)
    {
        settingsFile().replaceWithText (text);
        const auto refused = settingsFile().getSiblingFile (settingsFile().getFileName() + ".refused");

        StandaloneSettings settings (settingsFile());
        // Set before load, so the size check below shows that a refused load also clears values
        // the holder already had.
        settings.setValue ("stale", 1);
        EXPECT_FALSE (settings.load());
        EXPECT_EQ (settings.getAllProperties().size(), 0);
        // The original is renamed away rather than copied, and its bytes survive unchanged in the
        // .refused file.
        EXPECT_FALSE (settingsFile().exists());
        EXPECT_EQ (refused.loadFileAsString(), text);

        settings.setValue ("windowX", 3);
        ASSERT_TRUE (settings.save());
        StandaloneSettings again (settingsFile());
        EXPECT_TRUE (again.load());
        EXPECT_EQ (again.getIntValue ("windowX"), 3);

        // Removes both files so each case starts with no .refused file left from the one before.
        refused.deleteFile();
        settingsFile().deleteFile();
    }

    // A second refusal keeps the first one aside too.
    settingsFile().replaceWithText ("first");
    // A temporary that loads and is discarded at once; two entries after the second refusal mean
    // the first .refused copy was not overwritten.
    StandaloneSettings (settingsFile()).load();
    settingsFile().replaceWithText ("second");
    StandaloneSettings (settingsFile()).load();
    EXPECT_EQ (filesInFolder().size(), 2);
}

#if JUCE_LINUX
// A pipe or a folder in the file's place is moved aside without being opened for long.
TEST_F (StandaloneSettingsFile, APipeOrFolderInItsPlaceIsMovedAside)
{
    // A FIFO with no writer: opening it for reading would block, so load must tell what it is
    // before reading it.
    ASSERT_EQ (mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    StandaloneSettings settings (settingsFile());
    EXPECT_FALSE (settings.load());
    EXPECT_FALSE (settingsFile().exists());
    // With the pipe moved aside, save can create a regular file at the same path.
    EXPECT_TRUE (settings.save());

    settingsFile().deleteFile();
    // A directory at the settings path; the regular file that exists after save shows the
    // directory was moved aside too.
    settingsFile().createDirectory();
    EXPECT_FALSE (settings.load());
    EXPECT_TRUE (settings.save());
    EXPECT_TRUE (settingsFile().existsAsFile());
}
#endif

TEST_F (StandaloneSettingsFile, AMissingFileLeavesTheSettingsEmptyAndTheFolderIsMadeOnSave)
{
    // Neither the parent folder nor the file exists yet.
    const auto nested = folder.getFile().getChildFile ("not yet").getChildFile ("x.settings");
    StandaloneSettings settings (nested);
    EXPECT_TRUE (settings.load());
    EXPECT_EQ (settings.getAllProperties().size(), 0);
    settings.setValue ("windowY", 9);
    EXPECT_TRUE (settings.save());
    EXPECT_TRUE (nested.existsAsFile());
}

} // namespace
