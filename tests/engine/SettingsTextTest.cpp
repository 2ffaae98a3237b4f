#include "engine/SettingsText.h"
#include "tests/support/HostileXml.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

namespace
{
// What the framework's standalone window and holder keep: the device set-up as XML, the state as
// base-64 text, the window's place, the last state file's path.
juce::StringPairArray typicalSettings()
{
    juce::StringPairArray values;
    values.set ("audioSetup",
                "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"\" audioDeviceRate=\"48000.0\" "
                "audioDeviceBufferSize=\"512\"><MIDIINPUT name=\"Midi Through Port-0\" identifier=\"a &lt;b&gt; &amp; &quot;c&quot;\"/></DEVICESETUP>");
    values.set ("shouldMuteInput", "1");
    values.set ("filterState", "VkMyIbMLAAA8P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5n");
    values.set ("windowX", "-12");
    values.set ("windowY", "340");
    values.set ("lastStateFile", juce::String::fromUTF8 ("/home/m\xc3\xbc <a> & \"b\" 'c'/state"));
    return values;
}

juce::String textOf (const juce::File& file) { return file.loadFileAsString(); }

bool read (const juce::String& text, juce::StringPairArray& values)
{
    return readSettingsText (text.toRawUTF8(), text.getNumBytesAsUTF8(), values);
}

// A file as the framework wrote it, with the hostile text put in after the given marker.
juce::String insertedAfter (const juce::String& text, const juce::String& marker, const juce::String& inserted)
{
    const auto at = text.indexOf (marker) + marker.length();
    return text.substring (0, at) + inserted + text.substring (at);
}
} // namespace

// Existing files load as the framework loaded them, and the product writes them byte for byte as
// it wrote them.
TEST (SettingsText, ReadsAndWritesTheFrameworksFile)
{
    const juce::TemporaryFile file (".settings");
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile written (file.getFile(), options);
        const auto values = typicalSettings();

        for (int i = 0; i < values.size(); ++i)
            written.setValue (values.getAllKeys()[i], values.getAllValues()[i]);

        ASSERT_TRUE (written.save());
    }

    juce::PropertiesFile framework (file.getFile(), {});
    juce::StringPairArray values;
    ASSERT_TRUE (read (textOf (file.getFile()), values));
    EXPECT_EQ (values, framework.getAllProperties());
    EXPECT_EQ (createSettingsText (values, { "audioSetup" }), textOf (file.getFile()));

    // Only the named keys are written as elements: a path that looks like XML stays text.
    values.set ("lastStateFile", "<a/>");
    juce::StringPairArray again;
    ASSERT_TRUE (read (createSettingsText (values, { "audioSetup" }), again));
    EXPECT_EQ (again, values);
    EXPECT_TRUE (createSettingsText (values, { "audioSetup" }).contains ("val=\"&lt;a/&gt;\""));
}

TEST (SettingsText, RefusesWhatIsNoSettingsFileAndSkipsWhatTheFrameworkSkips)
{
    const auto framework = createSettingsText (typicalSettings(), { "audioSetup" });
    const auto binary = [] (const char* magic)
    {
        juce::MemoryOutputStream out;
        out.write (magic, 4);
        out.writeInt (1);
        out.writeString ("windowX");
        out.writeString ("1");
        return out.toString();
    };

    const struct
    {
        const char* name;
        juce::String text;
        bool loads;
    } cases[] = {
        // JUCE's parser loops for ever on text after a processing instruction; these stay usable.
        { "instruction in PROPERTIES", insertedAfter (framework, "<PROPERTIES>", "<?a?>x"), true },
        { "instruction in DEVICESETUP", insertedAfter (framework, "audioDeviceBufferSize=\"512\">", "<?a?>x"), true },
        { "comment and text", insertedAfter (framework, "<PROPERTIES>", "<!-- c -->text"), true },
        { "other children", insertedAfter (framework, "<PROPERTIES>", "<OTHER name=\"windowX\" val=\"5\"/><VALUE val=\"no key\"/>"), true },
        // 30,000 levels overflow the stack of a recursive parser.
        { "nested", insertedAfter (framework, "audioDeviceBufferSize=\"512\">", hostileXml::nested ("a", 30000)), false },
        { "nine levels", insertedAfter (framework, "audioDeviceBufferSize=\"512\">", hostileXml::nested ("a", 5)), false },
        { "document type", "<!DOCTYPE PROPERTIES [<!ENTITY a \"aaaa\">]><PROPERTIES><VALUE name=\"x\" val=\"&a;\"/></PROPERTIES>", false },
        { "other root", "<properties/>", false },
        { "not XML", "windowX=1", false },
        { "cut short", framework.dropLastCharacters (20), false },
        { "empty", "", false },
        { "binary", binary ("PROP"), false },
        { "compressed binary", binary ("CPRP"), false },
        { "too many elements", "<PROPERTIES>" + juce::String::repeatedString ("<VALUE/>", settingsTextBounds.maxElements) + "</PROPERTIES>", false },
        { "value too long", "<PROPERTIES><VALUE name=\"x\" val=\"" + juce::String::repeatedString ("a", (int) settingsTextBounds.maxValueBytes + 1) + "\"/></PROPERTIES>", false },
    };

    juce::StringPairArray expected;
    ASSERT_TRUE (read (framework, expected));

    for (const auto& c : cases)
    {
        juce::StringPairArray values;
        values.set ("untouched", "1");
        ASSERT_EQ (read (c.text, values), c.loads) << c.name;

        if (c.loads)
            EXPECT_EQ (values, expected) << c.name;
        else
            EXPECT_EQ (values["untouched"], "1") << c.name;
    }

    // A file over the size bound is refused before it is parsed.
    const auto big = framework + juce::String::repeatedString (" ", (int) settingsTextBounds.maxBytes);
    juce::StringPairArray values;
    EXPECT_FALSE (read (big, values));
}

TEST (SettingsText, LastValueOfAKeyWinsAndTheFirstElementIsTheValue)
{
    juce::StringPairArray values;
    ASSERT_TRUE (read ("<PROPERTIES><VALUE name=\"k\" val=\"1\"/><VALUE name=\"k\" val=\"2\"/>"
                       "<VALUE name=\"e\" val=\"ignored\"><A x=\"1\"><B/></A><C/></VALUE></PROPERTIES>",
                       values));
    EXPECT_EQ (values["k"], "2");
    EXPECT_EQ (values["e"], "<A x=\"1\"><B/></A>");
}
