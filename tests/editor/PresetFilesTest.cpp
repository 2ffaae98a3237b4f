/*
 * Tests reading and writing preset files against real files in a temporary folder per test. The
 * cases cover round trips, a byte-exact fixture, the root tag's case, missing or valueless
 * entries, damaged, hostile and largest-allowed files, kept texts, byte-order marks and UTF-16,
 * special files on Linux, extreme numbers and failed saves. Most inputs are edited copies of a
 * processor's own preset text, so each differs from a valid file by one change. Refusal is checked
 * by comparing parameter snapshots taken before and after the read. Saves report through a
 * FakeDesktop that records message boxes instead of showing them.
 */
#include "editor/PresetFiles.h"
#include "engine/FactoryPresets.h"
#include "engine/OrvoAudioProcessor.h"
#include "tests/engine/ParameterSnapshot.h"
#include "tests/services/FakeDesktop.h"
#include "tests/support/HostileXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#if JUCE_LINUX
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// SetUp turns the temporary path into a folder, and TearDown removes it with everything the test
// wrote.
class PresetFiles : public ::testing::Test
{
protected:
    // Only joins the name onto the folder; no file is created.
    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

    // Raw bytes with no text decoding, so line endings and byte-order marks are compared exactly.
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
        // Written as raw bytes, so the edited text reaches the file with no line-ending or mark
        // changes.
        target.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return target;
    }

    // Reads the value in the parameter's own units. For example, morphPos set to 0.75 normalised
    // reads as 75.
    float plain (OrvoAudioProcessor& processor, const juce::String& id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    static void setNormalised (OrvoAudioProcessor& processor, const juce::String& id, float normalised)
    {
        // Takes a normalised value in 0..1 and notifies listeners as a host change would.
        processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
    }

    // Gives a unique path that SetUp turns into this test's folder.
    juce::TemporaryFile folder;

    void SetUp() override { folder.getFile().createDirectory(); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
};

TEST_F (PresetFiles, RoundTripEveryParameterAndNothingElse)
{
    OrvoAudioProcessor source;
    juce::Random random (7);

    // Every parameter gets a random normalised value from a fixed seed, so the round trip covers
    // them all repeatably.
    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());

    const auto target = file ("all.orvo");
    ASSERT_TRUE (writePresetFile (source.parameters, target));

    OrvoAudioProcessor destination;
    // Non-parameter state is set away from its defaults, to show that reading a file leaves it
    // alone.
    destination.morphCC = 42;
    destination.transportRunning = true;
    destination.currentPresetIndex = 3;
    destination.setOutput ("synth:bells");

    ASSERT_TRUE (readPresetFile (destination.parameters, target));

    EXPECT_EQ (differingParameters (snapshotParameters (source), snapshotParameters (destination)), juce::StringArray());
    EXPECT_EQ (destination.morphCC.load(), 42);
    EXPECT_TRUE (destination.transportRunning.load());
    EXPECT_EQ (destination.currentPresetIndex.load(), 3);
    // Reading a file does not request a sweep resync; the button tests show the click path doing
    // that instead.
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
    // The header is exact: the XML declaration, a blank line, and the root with stateVersion 2,
    // all with CRLF endings.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<OrvoState stateVersion=\"2\">\r\n"));
    EXPECT_TRUE (text.endsWith ("</OrvoState>\r\n"));
    // Once every CRLF is removed no CR or LF remains, so every line ends in CRLF.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "a bare CR or LF";
    // Counting by removal: "<PARAM id=" is 10 characters, so 64 entries shorten the text by 640.
    EXPECT_EQ (text.length() - text.replace ("<PARAM id=", "").length(), 64 * 10) << "one PARAM per parameter";

    // On a mismatch the actual bytes are copied to the working folder, where they can be compared
    // with the fixture.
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

    // Only other letter cases of the root name load; a longer, a shorter or a different name is
    // refused.
    for (const auto& c : { Case { "orvostate", true }, Case { "ORVOSTATE", true }, Case { "OrvoStates", false }, Case { "Orvo", false }, Case { "PluginState", false } })
    {
        OrvoAudioProcessor source;
        setNormalised (source, "morphPos", 0.75f);
        const auto f = editedCopy (source, [&c] (juce::String text)
                                   { return text.replace ("OrvoState", c.tag); });

        OrvoAudioProcessor destination;
        EXPECT_EQ (readPresetFile (destination.parameters, f), c.loads) << c.tag;
        // An accepted file sets 0.75 normalised, which is 75; a refused one leaves the default of
        // 0.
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
        // Cuts transpose's whole element, from its start through the two characters of its closing
        // "/>".
        const auto start = text.indexOf ("<PARAM id=\"transpose\"");
        text = text.replaceSection (start, text.indexOf (start, "/>") + 2 - start, "");
        // Renaming the attribute keeps the synthVol entry but leaves it with no value.
        return text.replace ("<PARAM id=\"synthVol\" value=\"", "<PARAM id=\"synthVol\" was=\""); });

    OrvoAudioProcessor destination;
    setNormalised (destination, "transpose", 0.25f);
    setNormalised (destination, "synthVol", 0.9f);
    const auto transposeBefore = plain (destination, "transpose");
    // The normalised default is converted to plain units, so that it compares directly with
    // plain().
    const auto synthVolDefault = destination.parameters.getParameter ("synthVol")->convertFrom0to1 (destination.parameters.getParameter ("synthVol")->getDefaultValue());

    ASSERT_TRUE (readPresetFile (destination.parameters, f));
    // With its entry gone, transpose keeps the value it had before the read.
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
    // 'x' is not a continuation byte, so the two bytes form no valid sequence.
    static_cast<char*> (invalidUtf8.getData())[201] = 'x';

    // Well-formed, but longer than the limit: refused before it is parsed.
    auto oversized = valid.replace ("</OrvoState>", "<!--" + juce::String::repeatedString ("x", (int) maxPresetFileBytes) + "--></OrvoState>");

    // "cut short" keeps the first half of the bytes, ending inside the document with elements left
    // open.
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
        // Ensures the empty case reads an existing file of zero bytes rather than a missing one.
        if (bytes.isEmpty())
            f.create();

        OrvoAudioProcessor destination;
        // morphPos is moved off its default, so any value a damaged file applied would show in the
        // snapshot.
        setNormalised (destination, "morphPos", 0.2f);
        const auto before = snapshotParameters (destination);

        EXPECT_FALSE (readPresetFile (destination.parameters, f)) << name;
        EXPECT_EQ (differingParameters (before, snapshotParameters (destination)), juce::StringArray()) << name;
    }

    OrvoAudioProcessor destination;
    const auto before = snapshotParameters (destination);
    // A missing file, a folder and a default juce::File are all refused, and together change
    // nothing.
    EXPECT_FALSE (readPresetFile (destination.parameters, file ("missing.orvo")));
    EXPECT_FALSE (readPresetFile (destination.parameters, folder.getFile()));
    EXPECT_FALSE (readPresetFile (destination.parameters, {}));
    EXPECT_EQ (differingParameters (before, snapshotParameters (destination)), juce::StringArray());
}

// Floods far past the bounds: each is refused at its first breach and changes nothing.
TEST_F (PresetFiles, HostileFilesAreRefusedAndChangeNothing)
{
    const auto utf16 = [] (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeShort ((short) 0xfeff);
        for (auto c : text)
            out.writeShort ((short) c);
        return out.getMemoryBlock();
    };

    const auto bytes = [] (const juce::String& text)
    { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    // Every hostile text stays within the size limit, checked below, so each refusal must come
    // from the structural bounds and not from the file's size.
    const std::pair<const char*, juce::MemoryBlock> hostile[] {
        { "30,000 nested elements", bytes (hostileXml::nested ("OrvoState", 30000)) },
        { "30,000 nested elements in UTF-16", utf16 (hostileXml::nested ("OrvoState", 30000)) },
        { "10,000 levels", bytes (hostileXml::nested ("OrvoState", 10000)) },
        { "111,595 attributes", bytes (hostileXml::manyAttributes ("OrvoState", 111595)) },
        { "200,000 references in one value", bytes ("<OrvoState a=\"" + juce::String::repeatedString ("&amp;", 200000) + "\"/>") },
    };

    for (const auto& [name, content] : hostile)
    {
        ASSERT_LE (content.getSize(), (size_t) maxPresetFileBytes) << name;
        const auto f = file ("hostile.orvo");
        f.replaceWithData (content.getData(), content.getSize());

        OrvoAudioProcessor destination;
        setNormalised (destination, "morphPos", 0.2f);
        const auto before = snapshotParameters (destination);

        EXPECT_FALSE (readPresetFile (destination.parameters, f)) << name;
        EXPECT_EQ (differingParameters (before, snapshotParameters (destination)), juce::StringArray()) << name;
    }
}

// The largest file the bounds accept brings nothing into the tree but the product's own entries:
// the plug-in state and the preset file saved next are as small as ever and load again.
TEST_F (PresetFiles, PresetAtTheBoundsLeavesSavesThatLoadAgain)
{
    OrvoAudioProcessor source;
    setNormalised (source, "morphPos", 0.3f);
    setNormalised (source, "transpose", 0.8f);
    const auto own = createPresetText (source.parameters);

    // Adds an unknown root attribute, an unknown entry with a child element, and an unknown
    // attribute on aRoot. atTheBounds then grows the text to exactly the size limit.
    const auto grown = own.replace ("<OrvoState ", "<OrvoState extra=\"1\" ")
                           .replace ("<PARAM id=\"aRoot\"", "<PARAM id=\"unknown\" value=\"1\"><c/></PARAM><PARAM id=\"aRoot\" more=\"x\"");
    const auto text = hostileXml::atTheBounds (grown, presetTextBounds, (size_t) maxPresetFileBytes);
    ASSERT_EQ ((juce::int64) text.getNumBytesAsUTF8(), maxPresetFileBytes);
    const auto f = file ("largest.orvo");
    f.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());

    OrvoAudioProcessor loaded;
    ASSERT_TRUE (readPresetFile (loaded.parameters, f));
    EXPECT_EQ (differingParameters (snapshotParameters (source), snapshotParameters (loaded)), juce::StringArray());
    // Saving again gives the source's text exactly, so none of the extras was kept in the tree.
    EXPECT_EQ (createPresetText (loaded.parameters), own);

    juce::MemoryBlock state, sourceState;
    loaded.getStateInformation (state);
    source.getStateInformation (sourceState);
    // The plug-in state is byte-identical to the source's, another sign that nothing extra was
    // kept.
    EXPECT_EQ (state, sourceState);

    OrvoAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (differingParameters (snapshotParameters (source), snapshotParameters (restored)), juce::StringArray());
}

// The longest text a loaded tree keeps, in the characters that take the most bytes and references
// when written again, and every kind of character a text can hold, with numbers of the longest
// length: the preset saved next loads again, to the same texts.
TEST_F (PresetFiles, KeptTextsSaveAsAPresetThatLoadsAgain)
{
    // U+10FFFF takes four bytes in UTF-8, the most any character takes, repeated to the longest
    // length kept.
    const auto widest = juce::String::repeatedString (juce::String::charToString (0x10ffff), maxOutputKeyLength);
    // Mixes tabs, each kind of line break, markup characters that must be escaped, multi-byte
    // sequences and a control character.
    const auto everyKind = juce::String::fromUTF8 ("tab\t lf\n cr\r crlf\r\n &amp; <a> \"q\" 'a' ]]> \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd ` \x7f");

    for (const auto& kept : { widest, everyKind })
    {
        OrvoAudioProcessor source;
        // The text is stored as a property on the tree's root, where the reader is expected to
        // keep it.
        source.parameters.state.setProperty ("standaloneOutput", kept, nullptr);
        auto text = createPresetText (source.parameters);

        // Every value a number of the longest length.
        for (int at = text.indexOf ("value=\""); at >= 0; at = text.indexOf (at + 1, "value=\""))
        {
            const auto end = text.indexOfChar (at + 7, '"');
            const auto number = text.substring (at + 7, end);
            // The padding assumes plain decimal notation; zeros appended after an exponent would
            // not keep the value.
            ASSERT_FALSE (number.containsAnyOf ("eE")) << number;
            text = text.replaceSection (at + 7, end - at - 7, number + (number.containsChar ('.') ? "" : ".") + juce::String::repeatedString ("0", (int) maxNumberBytes - number.length() - (number.containsChar ('.') ? 0 : 1)));
        }

        const auto f = file ("kept.orvo");
        f.replaceWithText (text, false, false, nullptr);

        OrvoAudioProcessor loaded;
        ASSERT_TRUE (readPresetFile (loaded.parameters, f));
        EXPECT_EQ (differingParameters (snapshotParameters (source), snapshotParameters (loaded)), juce::StringArray());
        // The kept text must come back exactly, line breaks and all.
        EXPECT_EQ (loaded.parameters.state.getProperty ("standaloneOutput").toString(), kept);

        const auto again = file ("again.orvo");
        ASSERT_TRUE (writePresetFile (loaded.parameters, again));
        OrvoAudioProcessor reloaded;
        ASSERT_TRUE (readPresetFile (reloaded.parameters, again));
        EXPECT_EQ (differingParameters (snapshotParameters (loaded), snapshotParameters (reloaded)), juce::StringArray());
        EXPECT_EQ (reloaded.parameters.state.getProperty ("standaloneOutput").toString(), kept);
        // A second save gives the same text as the first, so nothing drifts over repeated saves.
        EXPECT_EQ (createPresetText (reloaded.parameters), createPresetText (loaded.parameters));
    }
}

// The committed preset file, as the product wrote it, loads to factory preset 0.
TEST_F (PresetFiles, CommittedPresetFileLoads)
{
    OrvoAudioProcessor presetZero; // starts on factory preset 0
    OrvoAudioProcessor loaded;
    // Moving two parameters off their defaults makes the load prove that it sets them back.
    setNormalised (loaded, "morphPos", 0.9f);
    setNormalised (loaded, "transpose", 0.9f);

    ASSERT_TRUE (readPresetFile (loaded.parameters, juce::File (ORVO_EDITOR_TEST_DATA_DIR).getChildFile ("preset-0.orvo")));
    EXPECT_EQ (differingParameters (snapshotParameters (presetZero), snapshotParameters (loaded)), juce::StringArray());
}

// A UTF-8 byte-order mark, UTF-16 either way round with one; UTF-16 that is no text (an unpaired
// surrogate, an odd number of bytes) is refused, and so is UTF-16 without a mark or behind a UTF-8
// mark, which the parser would otherwise take up on its own. The size limit is on the file's bytes,
// the bounds on the decoded text.
TEST_F (PresetFiles, ByteOrderMarksAndUtf16AreRead)
{
    OrvoAudioProcessor source;
    setNormalised (source, "morphPos", 0.6f);
    // A comment of non-ASCII characters ahead of the root makes each encoding carry multi-byte
    // text.
    const auto text = createPresetText (source.parameters).replace ("<OrvoState", "<!-- Gr\xc3\xbc\xc3\x9f \xf0\x9d\x84\x9e --><OrvoState");

    const auto encode = [] (const juce::String& t, const char* encoding)
    {
        juce::MemoryOutputStream out;
        const juce::String e (encoding);

        if (e == "UTF-8 BOM")
            out << "\xef\xbb\xbf" << t;
        else
        {
            // Only names that start with "UTF-16BE" write big-endian units.
            const bool big = e.startsWith ("UTF-16BE");

            if (e.contains ("behind a UTF-8 BOM"))
                out << "\xef\xbb\xbf";

            if (! e.contains ("no BOM"))
                out.writeShort ((short) (big ? 0xfffe : 0xfeff)); // the bytes FE FF or FF FE

            for (auto* p = t.toUTF16().getAddress(); *p != 0; ++p)
                big ? out.writeShortBigEndian ((short) *p) : out.writeShort ((short) *p);

            // An unpaired high surrogate after the text makes the UTF-16 invalid.
            if (e.endsWith ("lone surrogate"))
                big ? out.writeShortBigEndian ((short) 0xd800) : out.writeShort ((short) 0xd800);

            // One trailing zero byte makes the length odd.
            if (e.endsWith ("odd byte"))
                out.writeByte (0);
        }

        return out.getMemoryBlock();
    };

    const std::pair<const char*, bool> cases[] {
        { "UTF-8 BOM", true },
        { "UTF-16LE", true },
        { "UTF-16BE", true },
        { "UTF-16LE lone surrogate", false },
        { "UTF-16LE odd byte", false },
        { "UTF-16BE odd byte", false },
        { "UTF-16LE no BOM", false },
        { "UTF-16BE no BOM", false },
        { "UTF-16LE no BOM lone surrogate", false },
        { "UTF-16LE behind a UTF-8 BOM", false },
        { "UTF-16BE behind a UTF-8 BOM", false },
    };

    for (const auto& [encoding, loads] : cases)
    {
        const auto content = encode (text, encoding);
        const auto f = file ("encoded.orvo");
        f.replaceWithData (content.getData(), content.getSize());

        OrvoAudioProcessor destination;
        EXPECT_EQ (readPresetFile (destination.parameters, f), loads) << encoding;
        // A refused file leaves morphPos at its default of 0.
        EXPECT_EQ (plain (destination, "morphPos"), loads ? plain (source, "morphPos") : 0.0f) << encoding;
    }

    // A UTF-16 file of 1 MiB whose text takes half as much again as UTF-8 still loads; one more
    // character does not.
    const auto textUnits = (int) encode (text, "UTF-16LE").getSize() / 2 - 1;
    // Seven units go to "<!--" and "-->". Each padding character is one UTF-16 unit, so the file
    // is 2 × (1 + textUnits + 7 + padding) = maxPresetFileBytes.
    const auto padding = (int) (maxPresetFileBytes / 2) - 1 - textUnits - 7;
    const auto full = text.replace ("<OrvoState", "<!--" + juce::String::repeatedString (juce::String::charToString (0x4e00), padding) + "--><OrvoState");

    for (const auto& [extra, loads] : { std::pair<const char*, bool> { "", true }, { " ", false } })
    {
        const auto content = encode (full + extra, "UTF-16LE");
        // The extra space adds one unit, putting the file two bytes over the limit.
        ASSERT_EQ ((juce::int64) content.getSize(), maxPresetFileBytes + (loads ? 0 : 2));
        const auto f = file ("full.orvo");
        f.replaceWithData (content.getData(), content.getSize());

        OrvoAudioProcessor destination;
        EXPECT_EQ (readPresetFile (destination.parameters, f), loads);
    }
}

#if JUCE_LINUX
// A pipe exists as a file, and opening it waits for a writer; a device or a kernel file may never
// end. Each read has a bounded wait, so that a hang fails fast.
TEST_F (PresetFiles, OnlyRegularFilesAreOpened)
{
    const auto fifo = file ("pipe.orvo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Links to a pipe and to a "regular" file that blocks a reader until the kernel logs something.
    const auto fifoLink = file ("pipe-link.orvo");
    const auto kmsgLink = file ("kmsg.orvo");
    ASSERT_EQ (symlink (fifo.getFullPathName().toRawUTF8(), fifoLink.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("/proc/kmsg", kmsgLink.getFullPathName().toRawUTF8()), 0);

    // Covers a pipe, links to a pipe and to /proc/kmsg, a device that never ends, a terminal and a
    // folder.
    for (const auto& target : { fifo, fifoLink, kmsgLink, juce::File ("/dev/zero"), juce::File ("/dev/tty"), folder.getFile() })
    {
        OrvoAudioProcessor destination;
        const auto before = snapshotParameters (destination);

        std::promise<bool> result;
        auto done = result.get_future();
        // The read runs on a detached thread, so this thread can give up waiting. target is copied
        // because the loop's range holds temporaries.
        std::thread ([&destination, &result, target]
                     { result.set_value (readPresetFile (destination.parameters, target)); })
            .detach();

        if (done.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            // The reader cannot be released from every kind of file, so the program ends here.
            std::fprintf (stderr, "%s was opened and blocked\n", target.getFullPathName().toRawUTF8());
            std::abort();
        }

        // Every target is refused without any read blocking, and no parameter changes.
        EXPECT_FALSE (done.get()) << target.getFullPathName();
        EXPECT_EQ (differingParameters (before, snapshotParameters (destination)), juce::StringArray());
    }
}
#endif

TEST_F (PresetFiles, OddNumbersAreReadAsThePluginStateReadsThem)
{
    struct Case
    {
        const char* text;
        float expected; // plain "morphPos"
    };

    // NaN gives 0, values above the range and infinity clamp to 100, and a huge negative value
    // clamps to 0.
    for (const auto& c : { Case { "nan", 0.0f }, Case { "1e300", 100.0f }, Case { "-1e300", 0.0f }, Case { "inf", 100.0f }, Case { "1e30", 100.0f } })
    {
        OrvoAudioProcessor source;
        setNormalised (source, "morphPos", 0.4f);
        // With these settings the file holds "40.0" for morphPos and "2.0" for intervalMode, the
        // texts that the edit replaces.
        setNormalised (source, "intervalMode", 1.0f);
        const auto f = editedCopy (source, [&c] (juce::String text)
                                   {
            text = text.replace ("<PARAM id=\"morphPos\" value=\"40.0\"", juce::String ("<PARAM id=\"morphPos\" value=\"") + c.text + "\"");
            return text.replace ("<PARAM id=\"intervalMode\" value=\"2.0\"", juce::String ("<PARAM id=\"intervalMode\" value=\"") + c.text + "\""); });
        // Checks that the edit took effect, so a change in the written number format fails here
        // instead of passing unnoticed.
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

    // Both cases fail before anything could be written into the folder.
    std::vector<Case> cases {
        { "folder missing", file ("no such folder").getChildFile ("x.orvo"), {}, {} },
        { "target is a folder", folder.getFile(), {}, {} },
    };

#if JUCE_LINUX
    // A full disk, as a file size limit: the temporary file stays short.
    rlimit savedLimit {};
    // The current file size limit is saved, so the case can restore it after the save.
    getrlimit (RLIMIT_FSIZE, &savedLimit);
    cases.push_back ({ "disk full", existing, [&savedLimit]
                       {
                           // With SIGXFSZ ignored, a write past the limit fails with an error
                           // instead of ending the process.
                           std::signal (SIGXFSZ, SIG_IGN);
                           rlimit small = savedLimit;
                           // 512 bytes is less than a whole preset; the PARAM tags alone take 640
                           // characters.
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
        // Each failing save must produce exactly one warning box, with one button, naming the
        // target path.
        savePresetOrWarn (processor.parameters, c.target);
        if (c.after)
            c.after();

        ASSERT_EQ (desktop.boxes.size(), 1u) << c.name;
        const auto& box = desktop.boxes.front().options;
        EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::WarningIcon) << c.name;
        EXPECT_TRUE (box.getMessage().contains (c.target.getFullPathName())) << c.name;
        EXPECT_EQ (box.getNumButtons(), 1) << c.name;

        EXPECT_EQ (existing.loadFileAsString(), "old content") << c.name;
        // Only existing.orvo may remain, so no temporary file is left behind after any failure.
        EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << c.name << ": a temporary file was left behind";
    }

    // And a save that works shows nothing and replaces the old content.
    FakeDesktop desktop;
    savePresetOrWarn (processor.parameters, existing);
    EXPECT_TRUE (desktop.boxes.empty());
    // A successful save replaces the old text with a document that starts with the XML
    // declaration.
    EXPECT_TRUE (existing.loadFileAsString().startsWith ("<?xml"));
}
} // namespace
