/*
 * Feeds crafted XML texts to readStateText and to a processor's setStateInformation, and checks
 * which texts are accepted and what values come out. The fixture sends every text through read(),
 * which arms an InputDeadline around the call and takes an invalid returned tree to mean refusal.
 * loadsAsState also wraps the bytes as a plug-in state and loads them into a fresh processor whose
 * settings have been changed. A refused text must then leave all of those settings as they were,
 * and an accepted one must survive a save and reload unchanged. Most tests are tables of cases run
 * in a loop, with the case name attached to each failure.
 */
#include "engine/StateText.h"
#include "engine/OrvoAudioProcessor.h"
#include "engine/SavedState.h"
#include "tests/engine/ParameterSnapshot.h"
#include "tests/support/HostileXml.h"
#include "tests/support/InputDeadline.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <optional>

// The reader of every state and preset text from outside: hostile texts that hung or crashed the
// program, damaged UTF-8 wherever it may stand, each bound at its limit and one past it, and the
// reading of numbers. Every text runs under a time limit, so that a hang fails within seconds.

namespace
{
using Text = std::string;

// Builds the result from times copies of piece, reserving the full size first so that the
// 60,000-fold floods below are built without repeated regrowth; with times zero the result is
// empty.
Text repeated (const Text& piece, int times)
{
    Text out;
    out.reserve (piece.size() * (size_t) times);

    for (int i = 0; i < times; ++i)
        out += piece;

    return out;
}

// A plug-in state block holding the bytes as they stand (no decoding on the way).
juce::MemoryBlock wrap (const Text& text)
{
    // Writes a marker int, the byte count and the raw bytes, so the text reaches
    // setStateInformation exactly as given, damaged UTF-8 and embedded zero bytes included.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    // The trailing zero byte comes after the counted bytes; the size written above does not
    // include it.
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Holds one processor, whose parameters read() passes to readStateText, and a five-second deadline
// shared by every read, so a hanging parse fails the test instead of blocking the run.
class StateText : public ::testing::Test
{
protected:
    // Defaults to the product's bounds and an exact root tag match. The deadline is labelled with
    // at most the first 80 bytes, so a failure names the case without printing a whole flood.
    juce::ValueTree read (const Text& text, const StateTextBounds& bounds = stateTextBounds, RootTagMatch match = RootTagMatch::exact)
    {
        deadline.arm (text.substr (0, 80));
        auto tree = readStateText (text.data(), text.size(), bounds, processor->parameters, match);
        deadline.disarm();
        return tree;
    }

    // Loads the text as a plug-in state into a processor with settings of its own: refused, nothing
    // may change; accepted, the state saved next loads again to the same values.
    bool loadsAsState (const Text& text)
    {
        // A new processor on each call keeps earlier cases from leaking state into this one.
        auto target = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        // These four settings get distinctive values before the load, so any write by a refused
        // load shows as a difference against the snapshot taken next.
        setPlainValue (*target, "morphPos", 12.5f);
        target->morphCC = 21;
        target->currentPresetIndex = 4;
        target->setOutput ("synth:bells");
        const auto before = snapshotParameters (*target);
        const auto block = wrap (text);

        deadline.arm (text.substr (0, 80));
        target->setStateInformation (block.getData(), (int) block.getSize());
        deadline.disarm();

        // Acceptance is decided by read() on the same bytes with the default bounds, not by
        // anything the processor reports; the checks in each branch then test the processor
        // against that verdict.
        if (! read (text).isValid())
        {
            EXPECT_EQ (differingParameters (before, snapshotParameters (*target)), juce::StringArray());
            EXPECT_EQ (target->morphCC.load(), 21);
            EXPECT_EQ (target->currentPresetIndex.load(), 4);
            EXPECT_EQ (target->getOutputKey(), "synth:bells");
            return false;
        }

        // Accepted: illegalParameters must report nothing, and the state saved next is loaded into
        // a second fresh processor. Every parameter and the three extra settings must match, so an
        // accepted text cannot leave content that makes a later save unloadable.
        EXPECT_EQ (illegalParameters (*target), juce::String());
        juce::MemoryBlock saved;
        target->getStateInformation (saved);
        auto restored = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (differingParameters (snapshotParameters (*target), snapshotParameters (*restored)), juce::StringArray());
        EXPECT_EQ (restored->morphCC.load(), target->morphCC.load());
        EXPECT_EQ (restored->currentPresetIndex.load(), target->currentPresetIndex.load());
        EXPECT_EQ (restored->getOutputKey(), target->getOutputKey());
        return true;
    }

    // Its parameter tree is passed to readStateText on every read; the number test shows the
    // returned tree's values being clamped to these parameters' ranges.
    std::unique_ptr<OrvoAudioProcessor> processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    InputDeadline deadline { std::chrono::seconds (5) };
};

// Used to wrap generated floods in a root element.
const Text root = "<OrvoState>";
const Text rootEnd = "</OrvoState>";
} // namespace

// Texts that hung the program for ever, overflowed its stack, ended it for want of memory, or left
// text in the tree that made every later save unloadable.
TEST_F (StateText, TextsThatHungOrCrashedTheProgramAreReadSafely)
{
    struct Case
    {
        const char* name;
        Text text;
        bool accepted;
    };

    // Each case is checked twice, through loadsAsState and through read() with case-insensitive
    // root matching, and both must agree with accepted. The mixed-content cases must load, the
    // overlong and surrogate forms must be refused on both paths, and the overflowing numbers must
    // load with their values kept in range.
    const Case cases[] {
        // Text after an instruction or a comment inside an element: ordinary mixed content.
        { "instruction, then text (29 bytes)", "<OrvoState><?a?>x</OrvoState>", true },
        { "instruction, white space, text", "<OrvoState><?a?> x</OrvoState>", true },
        { "comment, then text", "<OrvoState><!--c-->x</OrvoState>", true },
        { "white space, instruction, text", "<OrvoState> <?a?>x</OrvoState>", true },
        { "text, then instruction", "<OrvoState>x<?a?></OrvoState>", true },

        // Overlong forms of markup characters are no characters at all.
        { "60,000 levels in overlong brackets", root + repeated ("\xc0\xbc"
                                                                 "a\xc0\xbe",
                                                                 60000)
                                                    + repeated ("\xc0\xbc/a\xc0\xbe", 60000) + rootEnd,
          false },
        { "16,000 levels in overlong brackets", root + repeated ("\xc0\xbc"
                                                                 "a\xc0\xbe",
                                                                 16000)
                                                    + repeated ("\xc0\xbc/a\xc0\xbe", 16000) + rootEnd,
          false },
        { "overlong b hiding base64: (44 bytes)", "<OrvoState><x \xc1\xa2"
                                                  "ase64:v=\"-1.A\"/></OrvoState>",
          false },
        { "overlong b hiding base64:, huge size", "<OrvoState><x \xc1\xa2"
                                                  "ase64:v=\"500000000.A\"/></OrvoState>",
          false },
        { "overlong &", "<OrvoState a=\"\xc0\xa6"
                        "amp;\"/>",
          false },
        { "overlong quotes", "<OrvoState a=\xc0\xa2x\xc0\xa2/>", false },
        { "overlong comment end", "<OrvoState><!-- --\xc0\xbe<a><a> --></OrvoState>", false },

        // Surrogates, alone or as a CESU-8 pair.
        { "surrogate in a value", "<OrvoState><PARAM id=\"morphPos\" value=\"37.5\xed\xa0\x80\"/></OrvoState>", false },
        { "CESU-8 pair in a value", "<OrvoState><PARAM id=\"morphPos\" value=\"37.5\xed\xa0\xbd\xed\xb8\x80\"/></OrvoState>", false },
        { "surrogate in currentPreset", "<OrvoState currentPreset=\"1\xed\xa0\x80\"/>", false },
        { "surrogate in standaloneOutput", "<OrvoState standaloneOutput=\"synth\xed\xb0\x80\"/>", false },
        { "surrogate as a reference", "<OrvoState standaloneOutput=\"&#55296;\"/>", false },
        { "control character as a reference", "<OrvoState standaloneOutput=\"&#1;\"/>", false },

        // Numbers that overflowed the framework's reader; kept within their ranges.
        { "exponent past int", "<OrvoState><PARAM id=\"morphPos\" value=\"1e99999999999\"/></OrvoState>", true },
        { "exponent wrapping to 1", "<OrvoState><PARAM id=\"morphPos\" value=\"1e4294967297\"/></OrvoState>", true },
        { "negative exponent wrapping", "<OrvoState><PARAM id=\"morphPos\" value=\"1e-4294967290\"/></OrvoState>", true },
        { "morphCC 99999999999", "<OrvoState morphCC=\"99999999999\" currentPreset=\"99999999999\"/>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (loadsAsState (c.text), c.accepted);
        // Every root here is spelt exactly, so this checks that the looser matching mode refuses
        // the same texts as the strict one.
        EXPECT_EQ (read (c.text, stateTextBounds, RootTagMatch::ignoringCase).isValid(), c.accepted);
    }
}

// Each kind of damaged UTF-8 is refused wherever it stands; the valid sequences of every length,
// up to the last code point, are read in the same places.
TEST_F (StateText, DamagedUtf8IsRefusedWhereverItStandsAndValidUtf8IsRead)
{
    // A template holding one '@' that marks where the bytes under test are spliced in.
    struct Place
    {
        const char* name;
        Text text;
        bool takesAnyCharacter; // names take only some
    };

    const Place places[] {
        { "attribute value", "<OrvoState standaloneOutput=\"a@b\"/>", true },
        { "unknown attribute", "<OrvoState x=\"@\"/>", true },
        { "text", "<OrvoState>a@b</OrvoState>", true },
        { "comment", "<OrvoState><!-- @ --></OrvoState>", true },
        { "instruction", "<OrvoState><?pi @?></OrvoState>", true },
        { "CDATA", "<OrvoState><![CDATA[@]]></OrvoState>", true },
        { "before the root", "<!-- @ --><OrvoState/>", true },
        { "element name", "<OrvoState><a@/></OrvoState>", false },
        { "attribute name", "<OrvoState><a b@=\"\"/></OrvoState>", false },
    };

    // Every entry must make each place invalid. This includes well-formed sequences that XML does
    // not allow as characters, such as U+FFFE, control characters and the zero byte.
    const std::pair<const char*, Text> damaged[] {
        { "overlong <", "\xc0\xbc" },
        { "overlong 3-byte", "\xe0\x80\xbc" },
        { "overlong 4-byte", "\xf0\x80\x80\xbc" },
        { "surrogate", "\xed\xa0\x80" },
        { "low surrogate", "\xed\xbf\xbf" },
        { "CESU-8 pair", "\xed\xa0\xbd\xed\xb8\x80" },
        { "truncated 2-byte", "\xc3" },
        { "truncated 3-byte", "\xe2\x82" },
        { "truncated 4-byte", "\xf0\x9f\x98" },
        { "past U+10FFFF", "\xf4\x90\x80\x80" },
        { "lead byte F5", "\xf5\x80\x80\x80" },
        { "5-byte form", "\xf8\x88\x80\x80\x80" },
        { "stray continuation", "\x80" },
        { "byte FE", "\xfe" },
        { "U+FFFE", "\xef\xbf\xbe" },
        { "control character", "\x01" },
        { "zero byte", Text (1, '\0') },
    };

    // Each entry must be accepted in every place that takes any character.
    const std::pair<const char*, Text> valid[] {
        { "2-byte", "\xc3\xa9" },
        { "3-byte", "\xe2\x82\xac" },
        { "U+FFFD", "\xef\xbf\xbd" },
        { "4-byte", "\xf0\x9f\x98\x80" },
        { "U+10FFFF", "\xf4\x8f\xbf\xbf" },
    };

    for (const auto& place : places)
    {
        // find returns the first '@', and each template holds exactly one.
        const auto at = place.text.find ('@');

        // The replacement works on a copy, so the template stays the same for the next kind.
        for (const auto& [kind, bytes] : damaged)
            EXPECT_FALSE (read (Text (place.text).replace (at, 1, bytes)).isValid()) << kind << " in " << place.name;

        for (const auto& [kind, bytes] : valid)
        {
            // In element and attribute names only the 2-byte sequence is tried, so this test
            // asserts nothing about 3- and 4-byte characters or U+FFFD in names.
            if (place.takesAnyCharacter || bytes.size() == 2)
            {
                EXPECT_TRUE (read (Text (place.text).replace (at, 1, bytes)).isValid()) << kind << " in " << place.name;
            }
        }
    }

    // Truncated at the very end of the text, as a cut block leaves it.
    EXPECT_FALSE (read ("<OrvoState/>\xe2\x82").isValid());
    // Here the cut falls inside a comment opened after the root.
    EXPECT_FALSE (read ("<OrvoState/><!-- \xf0\x9f").isValid());
}

// Each bound holds at its limit and refuses one more; small bounds stand in for the product's.
TEST_F (StateText, EachBoundHoldsAtItsLimitAndRefusesOneMore)
{
    // The cases below run the reader at 200 bytes in all, a depth of 3 counting the root, 5
    // elements counting the root, 4 attributes across all elements, and 8 bytes per value after
    // references are resolved.
    constexpr StateTextBounds small { 200, 3, 5, 4, 8 };

    struct Case
    {
        const char* bound;
        Text atLimit, beyond;
        const StateTextBounds& bounds;
    };

    // Pads text to exactly size bytes with a comment before the closing root tag; the comment
    // markup adds 7 bytes. For example, "<OrvoState></OrvoState>" is 23 bytes, so size 200 gives
    // 170 filler bytes and 23 + 7 + 170 = 200. size must be at least text.size() + 7.
    const auto padded = [] (const Text& text, size_t size)
    { return text.substr (0, text.size() - rootEnd.size()) + "<!--" + Text (size - text.size() - 7, 'c') + "-->" + rootEnd; };

    // In the value case, &amp; counts as 1 byte and &#x10FFFF; as its 4 UTF-8 bytes, so with "abc"
    // the total is 8. The number cases add one leading zero, so that limit counts characters
    // rather than magnitude. The output key uses 3-byte characters, so its limit counts
    // characters, not bytes.
    const Case cases[] {
        { "size", padded ("<OrvoState></OrvoState>", 200), padded ("<OrvoState></OrvoState>", 201), small },
        { "depth", "<OrvoState><a><b/></a></OrvoState>", "<OrvoState><a><b><c/></b></a></OrvoState>", small },
        { "elements", "<OrvoState><a/><a/><a><a/></a></OrvoState>", "<OrvoState><a/><a/><a/><a/><a/></OrvoState>", small },
        { "attributes", "<OrvoState x=\"1\"><a x=\"\" y=\"\"/><b z=\"\"/></OrvoState>", "<OrvoState x=\"1\"><a x=\"\" y=\"\"/><b z=\"\" w=\"\"/></OrvoState>", small },
        { "value bytes, counted as read", "<OrvoState x=\"&amp;&#x10FFFF;abc\"/>", "<OrvoState x=\"&amp;&#x10FFFF;abcd\"/>", small },
        { "value bytes of an unknown element", "<OrvoState><u v=\"12345678\"/></OrvoState>", "<OrvoState><u v=\"123456789\"/></OrvoState>", small },
        { "number bytes", "<OrvoState morphCC=\"" + Text (maxNumberBytes - 1, '0') + "1\"/>", "<OrvoState morphCC=\"" + Text (maxNumberBytes, '0') + "1\"/>", stateTextBounds },
        { "parameter value bytes", "<OrvoState><PARAM id=\"morphPos\" value=\"1." + Text (maxNumberBytes - 2, '0') + "\"/></OrvoState>", "<OrvoState><PARAM id=\"morphPos\" value=\"1." + Text (maxNumberBytes - 1, '0') + "\"/></OrvoState>", stateTextBounds },
        { "output key characters", "<OrvoState standaloneOutput=\"" + repeated ("\xe2\x82\xac", maxOutputKeyLength) + "\"/>", "<OrvoState standaloneOutput=\"" + repeated ("\xe2\x82\xac", maxOutputKeyLength + 1) + "\"/>", stateTextBounds },
    };

    for (const auto& c : cases)
    {
        // Each at-limit text must pass every bound at once, not only the one named.
        EXPECT_TRUE (read (c.atLimit, c.bounds).isValid()) << c.bound;
        EXPECT_FALSE (read (c.beyond, c.bounds).isValid()) << c.bound;
    }

    // The product's own bounds against floods far beyond them.
    const Text refused[] {
        // The floods are 30,000 levels of nesting, 100,000 elements, 20,000 attributes and 200,000
        // one-byte references. The last is a comment holding maxBytes bytes, so the markup around
        // it alone pushes the text past the size bound.
        root + repeated ("<a>", 30000) + repeated ("</a>", 30000) + rootEnd,
        root + repeated ("<a/>", 100000) + rootEnd,
        hostileXml::manyAttributes ("OrvoState", 20000).toStdString(),
        "<OrvoState a=\"" + repeated ("&amp;", 200000) + "\"/>",
        root + "<!--" + Text (stateTextBounds.maxBytes, 'x') + "-->" + rootEnd,
    };

    for (const auto& text : refused)
        EXPECT_FALSE (read (text).isValid()) << text.substr (0, 40);
}

// Well-formed XML only, no document type, and of the rest only the product's own entries.
TEST_F (StateText, OnlyTheProductsEntriesOfWellFormedTextsWithoutADocumentTypeAreRead)
{
    struct Case
    {
        const char* name;
        Text text;
        bool accepted;
        float morphPos; // plain, when accepted; below zero: as it was
    };

    // Any document type, undeclared entity or malformed structure is refused. Encoding
    // declarations are ignored and the bytes are always read as UTF-8. Of repeated entries, the
    // first one wins. Only PARAM elements that are direct children of the root are applied, and
    // CDATA content is never parsed as markup. A lower-case root is refused here under exact
    // matching.
    const Case cases[] {
        { "plain document type", "<!DOCTYPE OrvoState><OrvoState><PARAM id=\"morphPos\" value=\"5\"/></OrvoState>", false, 0 },
        { "entities", "<!DOCTYPE OrvoState [<!ENTITY e \"7\">]><OrvoState><PARAM id=\"morphPos\" value=\"&e;\"/></OrvoState>", false, 0 },
        { "entity nesting itself", "<!DOCTYPE OrvoState [<!ENTITY e \"<a>&e;</a>\">]><OrvoState>&e;</OrvoState>", false, 0 },
        { "undeclared entity", "<OrvoState><PARAM id=\"morphPos\" value=\"&e;\"/></OrvoState>", false, 0 },
        { "duplicate attribute", "<OrvoState morphCC=\"1\" morphCC=\"2\"/>", false, 0 },
        { "text after the root", "<OrvoState/>x", false, 0 },
        { "second root", "<OrvoState/><OrvoState/>", false, 0 },
        { "unclosed", "<OrvoState>", false, 0 },
        { "empty", "", false, 0 },
        { "root tag in another case", "<orvostate><PARAM id=\"morphPos\" value=\"5\"/></orvostate>", false, 0 },
        { "another program's root", "<PLUGINSTATE><PARAM id=\"morphPos\" value=\"5\"/></PLUGINSTATE>", false, 0 },
        { "declared UTF-16, read as UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><OrvoState><PARAM id=\"morphPos\" value=\"5\"/></OrvoState>", true, 5 },
        { "declared Latin-1, read as UTF-8", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><OrvoState standaloneOutput=\"\xc3\xa9\"><PARAM id=\"morphPos\" value=\"6\"/></OrvoState>", true, 6 },
        { "byte-order mark", "\xef\xbb\xbf<OrvoState><PARAM id=\"morphPos\" value=\"7\"/></OrvoState>", true, 7 },
        { "first entry counts", "<OrvoState><PARAM id=\"morphPos\" value=\"8\"/><PARAM id=\"morphPos\" value=\"9\"/></OrvoState>", true, 8 },
        { "entries below the root's children skipped", "<OrvoState><a><PARAM id=\"morphPos\" value=\"9\"/></a></OrvoState>", true, -1 },
        { "unknown elements, markup and text skipped", "<OrvoState><?a?>x<u><PARAM/></u><![CDATA[<PARAM id=\"morphPos\" value=\"9\"/>]]><!-- --><PARAM id=\"morphPos\" value=\"10\"><c/>t</PARAM></OrvoState>", true, 10 },
    };

    for (const auto& c : cases)
    {
        const auto tree = read (c.text);
        // ASSERT stops at the first mismatch, because the lines below use the tree.
        ASSERT_EQ (tree.isValid(), c.accepted) << c.name;

        if (! c.accepted)
            continue;

        // The value before the load is recorded so that cases with a negative morphPos can expect
        // it unchanged.
        auto target = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        const auto before = target->parameters.getRawParameterValue ("morphPos")->load();
        replaceParameterState (target->parameters, tree);
        EXPECT_EQ (target->parameters.getRawParameterValue ("morphPos")->load(), c.morphPos < 0 ? before : c.morphPos) << c.name;
        // At most one child is left, so the reader drops unknown elements and any PARAM after the
        // first with the same id.
        EXPECT_LE (tree.getNumChildren(), 1) << c.name;
    }

    // cases[12] is the declared Latin-1 case; the value must equal the same bytes decoded as
    // UTF-8, so the declaration changed nothing.
    EXPECT_EQ (read (cases[12].text).getProperty ("standaloneOutput"), juce::var (juce::String::fromUTF8 ("\xc3\xa9")));

    // Case-insensitive matching still needs the whole name: a longer tag is refused.
    EXPECT_TRUE (read ("<orvostate/>", stateTextBounds, RootTagMatch::ignoringCase).isValid());
    EXPECT_FALSE (read ("<orvostates/>", stateTextBounds, RootTagMatch::ignoringCase).isValid());
}

// Numbers are read exactly whatever their length or exponent, and kept within each value's range.
TEST_F (StateText, NumbersAreReadWithoutOverflowAndKeptInRange)
{
    struct Case
    {
        const char* text;
        std::optional<double> morphPos; // nothing: the entry has no value (the default)
        int morphCC, currentPreset;
        bool hasStateVersion;
    };

    // The same text goes into stateVersion, morphCC, currentPreset and morphPos. From the rows,
    // morphPos is clamped to 0..100 ("127" gives 100, "-5" gives 0), infinities and overflowing
    // exponents saturate, and unparsable text drops the value. morphCC keeps only whole numbers in
    // 0..127. currentPreset keeps any 32-bit int. Both read back as -1 otherwise. Exponent forms
    // such as "1e1" and padded forms such as " +12 " count as whole numbers. stateVersion stays
    // only when the text is a valid 32-bit int.
    const Case cases[] {
        { "37.5", 37.5, -1, -1, false },
        { "74", 74.0, 74, 74, true },
        { "0", 0.0, 0, 0, true },
        { "127", 100.0, 127, 127, true },
        { "128", 100.0, -1, 128, true },
        { "-5", 0.0, -1, -5, true },
        { "200", 100.0, -1, 200, true },
        { "2147483647", 100.0, -1, 2147483647, true },
        { "2147483648", 100.0, -1, -1, false },
        { "-2147483649", 0.0, -1, -1, false },
        { "99999999999", 100.0, -1, -1, false },
        { "7.5", 7.5, -1, -1, false },
        { "1e1", 10.0, 10, 10, true },
        { " +12 ", 12.0, 12, 12, true },
        { "1e99999999999", 100.0, -1, -1, false },
        { "1e4294967297", 100.0, -1, -1, false },
        { "-1e4294967297", 0.0, -1, -1, false },
        { "1e-4294967290", 0.0, -1, -1, false },
        { "1e400", 100.0, -1, -1, false },
        { "1e-400", 0.0, -1, -1, false },
        { "inf", 100.0, -1, -1, false },
        { "-inf", 0.0, -1, -1, false },
        { "nan", std::nullopt, -1, -1, false },
        { "0x10", std::nullopt, -1, -1, false },
        { "12abc", std::nullopt, -1, -1, false },
        { "+-1", std::nullopt, -1, -1, false },
        { "1,5", std::nullopt, -1, -1, false },
        { "", std::nullopt, -1, -1, false },
    };

    for (const auto& c : cases)
    {
        // One text per case puts the value in four places, so a single read checks all the
        // columns.
        const auto text = "<OrvoState stateVersion=\"" + Text (c.text) + "\" morphCC=\"" + c.text + "\" currentPreset=\"" + c.text
                          + "\"><PARAM id=\"morphPos\" value=\"" + c.text + "\"/></OrvoState>";
        const auto tree = read (text);
        ASSERT_TRUE (tree.isValid()) << c.text;

        const auto entry = tree.getChildWithProperty ("id", "morphPos");
        ASSERT_TRUE (entry.isValid()) << c.text;
        EXPECT_EQ (entry.hasProperty ("value"), c.morphPos.has_value()) << c.text;

        if (c.morphPos)
        {
            // Exact comparison is used: each expected value is the clamped end or a number written
            // exactly in the text.
            EXPECT_EQ ((double) entry.getProperty ("value"), *c.morphPos) << c.text;
        }

        EXPECT_EQ ((int) tree.getProperty ("morphCC"), c.morphCC) << c.text;
        EXPECT_EQ ((int) tree.getProperty ("currentPreset"), c.currentPreset) << c.text;
        EXPECT_EQ (tree.hasProperty ("stateVersion"), c.hasStateVersion) << c.text;
    }

    // A skewed range keeps its ends too, and a value on the ends of float's range is not undefined.
    const auto tree = read ("<OrvoState><PARAM id=\"internalTempo\" value=\"1e40\"/><PARAM id=\"synthVol\" value=\"-3.5e38\"/></OrvoState>");
    // 1e40 lies beyond float's largest value and -3.5e38 just below its lowest (about ±3.4e38), so
    // both must clamp to the range ends instead of overflowing the conversion to float.
    auto target = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    replaceParameterState (target->parameters, tree);
    EXPECT_EQ (target->parameters.getRawParameterValue ("internalTempo")->load(), target->parameters.getParameter ("internalTempo")->getNormalisableRange().end);
    EXPECT_EQ (target->parameters.getRawParameterValue ("synthVol")->load(), target->parameters.getParameter ("synthVol")->getNormalisableRange().start);
}
