#include "engine/SavedState.h"
#include "engine/FactoryPresets.h"
#include "engine/OrvoAudioProcessor.h"
#include "tests/engine/ParameterSnapshot.h"
#include "tests/support/FakeMidiDevice.h"
#include "tests/support/HostileXml.h"
#include "tests/support/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
void writeLengthField (juce::uint8* block, juce::uint32 length)
{
    for (int i = 0; i < 4; ++i)
        block[4 + i] = (juce::uint8) (length >> (8 * i));
}

juce::MemoryBlock saveState (OrvoAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void loadState (OrvoAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void loadStateOnAnotherThread (OrvoAudioProcessor& processor, const juce::MemoryBlock& block)
{
    std::thread hostThread ([&]
                            { loadState (processor, block); });
    hostThread.join();
}

void runMessageThread()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// A block with the magic, the given length field, the text and a trailing zero.
juce::MemoryBlock makeBlock (const juce::String& text, juce::uint32 lengthField)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) lengthField);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock makeBlock (const juce::String& text)
{
    return makeBlock (text, (juce::uint32) text.getNumBytesAsUTF8());
}

juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// Settings far from any preset's and from the defaults, so that a lost or misplaced value shows.
void setDistinctiveState (OrvoAudioProcessor& processor)
{
    applyFactoryPreset (processor.parameters, getFactoryPresets()[8]);
    setPlainValue (processor, "morphPos", 37.5f);
    setPlainValue (processor, "transpose", -5.0f);
    setPlainValue (processor, "synthVol", -12.5f);
    setPlainValue (processor, "freeze", 1.0f);
    setPlainValue (processor, "tempoSource", 1.0f);
    setPlainValue (processor, "internalTempo", 97.3f);
    setPlainValue (processor, "intervalFree", 0.37f);
    setPlainValue (processor, "bNote5", 1.0f);
    setPlainValue (processor, "aVelMax", 101.0f);
    processor.morphCC = 74;
    processor.currentPresetIndex = 8;
    processor.setOutput ("synth:bells");
}
// Loads each block into a processor with distinctive settings: none may change anything at all.
void expectEachRefused (const std::vector<std::pair<const char*, juce::MemoryBlock>>& blocks)
{
    auto target = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    setDistinctiveState (*target);
    const auto before = snapshotParameters (*target);

    for (const auto& [name, block] : blocks)
    {
        SCOPED_TRACE (name);
        loadState (*target, block);
        EXPECT_EQ (differingParameters (before, snapshotParameters (*target)), juce::StringArray());
        EXPECT_EQ (target->morphCC.load(), 74);
        EXPECT_EQ (target->currentPresetIndex.load(), 8);
        EXPECT_EQ (target->getOutputKey(), "synth:bells");
    }

    target->setStateInformation (nullptr, 0);
    EXPECT_EQ (differingParameters (before, snapshotParameters (*target)), juce::StringArray());
}
} // namespace

TEST (SavedState, RoundTripRestoresEverythingOnAFreshInstance)
{
    auto source = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    setDistinctiveState (*source);
    const auto block = saveState (*source);

    auto restored = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    loadState (*restored, block);

    EXPECT_EQ (differingParameters (snapshotParameters (*source), snapshotParameters (*restored)), juce::StringArray());
    EXPECT_EQ (restored->morphCC.load(), 74);
    EXPECT_EQ (restored->currentPresetIndex.load(), 8);
    EXPECT_EQ (restored->getOutputKey(), "synth:bells");

    // Saving what was loaded gives the same bytes again.
    EXPECT_EQ (saveState (*restored), block);
}

TEST (SavedState, FreshStandaloneBlockLayout)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);

    // Whatever the destination held before must not survive.
    juce::MemoryBlock block (100000, true);
    block.fillWith (0xab);
    processor->getStateInformation (block);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = block.getSize();
    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::vector<int> (bytes, bytes + 4), (std::vector<int> { 0x56, 0x43, 0x32, 0x21 }));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (size - 9));
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = xmlTextOf (block);
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?> <OrvoState stateVersion="2" morphCC="-1" standaloneOutput="synth" currentPreset="0">)"))
        << text.substring (0, 160);
    EXPECT_FALSE (text.containsAnyOf ("\r\n\t"));
    EXPECT_FALSE (text.containsChar (0));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    int parameterEntries = 0;

    for (auto* child : xml->getChildIterator())
        if (child->getTagName() == "PARAM" && child->hasAttribute ("id") && child->hasAttribute ("value"))
            ++parameterEntries;

    EXPECT_EQ (xml->getNumChildElements(), 64);
    EXPECT_EQ (parameterEntries, 64);
}

TEST (SavedState, DamagedBlocksChangeNothing)
{
    auto source = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    const auto valid = saveState (*source);
    const auto validText = xmlTextOf (valid);

    const auto withLength = [&] (juce::uint32 length)
    {
        auto block = valid;
        writeLengthField (static_cast<juce::uint8*> (block.getData()), length);
        return block;
    };

    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    juce::MemoryBlock truncated (valid.getData(), 120);

    // Stray UTF-8 continuation bytes that a lenient decoder reads as "#" and "&".
    const auto marked = validText.replace (R"(e2" value=)", "@");
    auto malformed = makeBlock (marked);
    {
        const auto at = (size_t) (8 + marked.indexOfChar ('@'));
        const char garbage[] { '\xe4', '\xa7', 'l', 'M', '\xce', '\x8f', '\xa3', '\xa6', '\xfb', '~' };
        malformed.removeSection (at, 1);
        malformed.insert (garbage, sizeof (garbage), at);
        writeLengthField (static_cast<juce::uint8*> (malformed.getData()), (juce::uint32) malformed.getSize() - 9);
    }

    const std::vector<std::pair<const char*, juce::MemoryBlock>> damaged {
        { "empty", {} },
        { "8 bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (0) },
        { "negative length", withLength (0xffffffffu) },
        { "length 2^31", withLength (0x80000000u) },
        { "cut short, length larger than the data", truncated },
        { "not XML", makeBlock ("this is not XML at all") },
        { "malformed UTF-8", malformed },
        { "root tag differing in case", makeBlock (validText.replace ("OrvoState", "orvoState")) },
        { "another program's state", makeBlock (R"(<PLUGINSTATE morphCC="3"><PARAM id="morphPos" value="90"/></PLUGINSTATE>)") },
        { "a preset file", juce::MemoryBlock (validText.toRawUTF8(), validText.getNumBytesAsUTF8()) },
    };

    expectEachRefused (damaged);

    auto target = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    const auto before = snapshotParameters (*target);
    target->setStateInformation (valid.getData(), -1);
    EXPECT_EQ (differingParameters (before, snapshotParameters (*target)), juce::StringArray());
}

TEST (SavedState, PartialStateFollowsTheParameterTreeRules)
{
    // The length field promises far more than the block holds: what is there is read. A parameter
    // without an entry keeps its value, an entry without a value (or with one that is not a number)
    // gives the default.
    const juce::String text = R"(<OrvoState morphCC="5" currentPreset="4" standaloneOutput="synth:saw">)"
                              R"(<PARAM id="morphPos" value="33"/><PARAM id="transpose"/><PARAM id="intervalMode" value="nan"/>)"
                              R"(<PARAM id="internalTempo" value="1e40"/><PARAM id="noSuchParameter" value="1"/></OrvoState>)";
    auto block = makeBlock (text, 10000);
    block.setSize (block.getSize() - 1); // no trailing zero either

    auto target = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    setDistinctiveState (*target);
    auto expected = snapshotParameters (*target);
    expected["morphPos"] = 33.0f;
    expected["transpose"] = 0.0f;
    expected["intervalMode"] = 0.0f;
    expected["internalTempo"] = 300.0f;

    loadState (*target, block);

    EXPECT_EQ (differingParameters (expected, snapshotParameters (*target)), juce::StringArray());
    EXPECT_EQ (target->morphCC.load(), 5);
    EXPECT_EQ (target->currentPresetIndex.load(), 4);
    EXPECT_EQ (target->getOutputKey(), "synth:saw");
}

// The framework keeps a parameter as a normalised float, so a skewed range holds only some plain
// values: a value ends on the one the parameter holds nearest the entry's, exactly on the entry's
// when the parameter holds it.
TEST (SavedState, ValueEndsOnTheNearestValueTheParameterHolds)
{
    auto probe = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);

    const auto heldAt = [&] (const juce::String& id, juce::uint32 normalisedBits)
    {
        float normalised;
        std::memcpy (&normalised, &normalisedBits, sizeof (normalised));
        probe->parameters.getParameter (id)->setValueNotifyingHost (normalised);
        return probe->parameters.getRawParameterValue (id)->load();
    };

    // The held values rise with the normalised value, so the two on either side of a target are
    // found by bisection over every float from 0 to 1 (bit patterns 0 to 0x3f800000).
    const auto nearestDistance = [&] (const juce::String& id, float target)
    {
        juce::uint32 low = 0, high = 0x3f800000;

        while (low < high)
        {
            const auto middle = low + (high - low) / 2;

            if (heldAt (id, middle) >= target)
                high = middle;
            else
                low = middle + 1;
        }

        const auto above = heldAt (id, low) - target;
        return low > 0 ? std::min (above, target - heldAt (id, low - 1)) : above;
    };

    const auto heldText = [&] (const juce::String& id, juce::uint32 normalisedBits)
    { return juce::String (heldAt (id, normalisedBits), 9); };

    const std::pair<juce::String, juce::String> entries[] {
        { "morphDurFree", "7" },
        { "morphDurFree", "30" },
        { "morphDurFree", "45.5" },
        { "morphDurFree", "3600" },
        { "morphDurFree", "35999" },
        { "morphDurFree", "1.5" },
        { "morphDurFree", heldText ("morphDurFree", 0x3ea53f7c) },
        { "intervalFree", "0.37" },
        { "intervalFree", "0.013" },
        { "intervalFree", "59.9" },
        { "intervalFree", heldText ("intervalFree", 0x3f1a2b3c) },
        { "lengthFree", "0.25" },
        { "internalTempo", "97.3" },
        { "morphPos", "37.5" },
    };

    auto target = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);

    for (const auto& [id, text] : entries)
    {
        SCOPED_TRACE (id + " " + text);
        loadState (*target, makeBlock ("<OrvoState currentPreset=\"-1\"><PARAM id=\"" + id + "\" value=\"" + text + "\"/></OrvoState>"));

        const auto entry = text.getFloatValue();
        const auto loaded = target->parameters.getRawParameterValue (id)->load();
        EXPECT_EQ (std::abs (loaded - entry), nearestDistance (id, entry)) << juce::String (loaded, 9);
    }
}

// As the framework's wrapping reads it, the text ends at its first zero byte, whatever follows.
TEST (SavedState, TextEndsAtTheFirstZeroByte)
{
    auto source = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    setDistinctiveState (*source);
    const auto text = xmlTextOf (saveState (*source));

    juce::MemoryOutputStream withTail;
    withTail << text;
    withTail.writeByte (0);
    withTail << "<junk\xc0\xbc";
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) withTail.getDataSize());
    block.write (withTail.getData(), withTail.getDataSize());

    auto target = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    loadState (*target, block.getMemoryBlock());
    EXPECT_EQ (differingParameters (snapshotParameters (*source), snapshotParameters (*target)), juce::StringArray());
    EXPECT_EQ (target->morphCC.load(), 74);
}

TEST (SavedState, CurrentPresetIsRestoredButNeverApplied)
{
    auto source = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    setDistinctiveState (*source);
    const auto xml = juce::parseXML (xmlTextOf (saveState (*source)));
    ASSERT_NE (xml, nullptr);

    // "currentPreset" 7: the index only, preset 7 is not applied.
    xml->setAttribute ("currentPreset", 7);
    juce::MemoryBlock withSeven;
    juce::AudioProcessor::copyXmlToBinary (*xml, withSeven);

    auto target = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    loadState (*target, withSeven);
    EXPECT_EQ (target->currentPresetIndex.load(), 7);
    EXPECT_EQ (differingParameters (snapshotParameters (*source), snapshotParameters (*target)), juce::StringArray());

    // Without "currentPreset" (another version's state): preset 0 over the restored parameters.
    xml->removeAttribute ("currentPreset");
    juce::MemoryBlock withoutPreset;
    juce::AudioProcessor::copyXmlToBinary (*xml, withoutPreset);

    loadState (*target, withoutPreset);
    auto fresh = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (target->currentPresetIndex.load(), 0);
    EXPECT_EQ (differingParameters (snapshotParameters (*fresh), snapshotParameters (*target)), juce::StringArray());
    EXPECT_EQ (target->morphCC.load(), 74);
}

TEST (SavedState, MissingOutputFallsBackByWrapper)
{
    const auto block = makeBlock (R"(<OrvoState currentPreset="0"/>)");

    auto standalone = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    standalone->setOutput ("synth:organ");
    loadState (*standalone, block);
    EXPECT_EQ (standalone->getOutputKey(), "synth");
    EXPECT_EQ (standalone->morphCC.load(), -1);

    auto plugin = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    plugin->setOutput ("synth:organ");
    loadState (*plugin, block);
    EXPECT_EQ (plugin->getOutputKey(), "");
}

TEST (SavedState, LoadOnAnotherThreadHandsTheOutputToTheMessageThread)
{
    auto source = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    setDistinctiveState (*source);
    const auto bells = saveState (*source);
    source->setOutput ("synth:pluck");
    const auto pluck = saveState (*source);

    auto target = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    target->setOutput ("synth:organ");
    loadStateOnAnotherThread (*target, bells);

    EXPECT_EQ (differingParameters (snapshotParameters (*source), snapshotParameters (*target)), juce::StringArray());
    EXPECT_EQ (target->morphCC.load(), 74);
    EXPECT_EQ (target->currentPresetIndex.load(), 8);
    EXPECT_EQ (target->getOutputKey(), "synth:organ");

    runMessageThread();
    EXPECT_EQ (target->getOutputKey(), "synth:bells");

    // Of two loads before the message thread runs, the later one's output stands.
    loadStateOnAnotherThread (*target, pluck);
    loadStateOnAnotherThread (*target, bells);
    runMessageThread();
    EXPECT_EQ (target->getOutputKey(), "synth:bells");

    // A choice made on the message thread after the load wins over the handed-over key.
    loadStateOnAnotherThread (*target, pluck);
    target->setOutput ("synth:sine");
    runMessageThread();
    EXPECT_EQ (target->getOutputKey(), "synth:sine");

    // A load on the message thread supersedes a pending hand-over too.
    loadStateOnAnotherThread (*target, pluck);
    loadState (*target, bells);
    runMessageThread();
    EXPECT_EQ (target->getOutputKey(), "synth:bells");
}

TEST (SavedState, HandOverOutlivedByNoProcessor)
{
    auto source = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    const auto block = saveState (*source);

    auto target = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    loadStateOnAnotherThread (*target, block);
    target.reset();

    // The queued hand-over finds no processor; the sanitizer build would flag a use after free.
    runMessageThread();
    SUCCEED();
}

// Floods far past the bounds: each is refused at its first breach and changes nothing.
TEST (SavedState, HostileBlocksAreRefusedAndChangeNothing)
{
    const auto valueWithReferences = "<OrvoState a=\"" + juce::String::repeatedString ("&amp;", 200000) + "\"/>";

    expectEachRefused ({
        { "30,000 nested elements", hostileXml::stateBlock (hostileXml::nested ("OrvoState", 30000)) },
        { "10,000 levels", hostileXml::stateBlock (hostileXml::nested ("OrvoState", 10000)) },
        { "111,595 attributes", hostileXml::stateBlock (hostileXml::manyAttributes ("OrvoState", 111595)) },
        { "20,000 attributes", hostileXml::stateBlock (hostileXml::manyAttributes ("OrvoState", 20000)) },
        { "200,000 references in one value", hostileXml::stateBlock (valueWithReferences) },
        { "entity nesting itself", hostileXml::stateBlock (R"(<!DOCTYPE OrvoState [<!ENTITY e "<a>&e;</a>">]><OrvoState>&e;</OrvoState>)") },
        { "text over 1 MiB", hostileXml::stateBlock ("<OrvoState><!--" + juce::String::repeatedString ("x", 1024 * 1024) + "--></OrvoState>") },
    });
}

// A state at every bound loads; what it adds beyond the product's own entries stays out of the
// live tree, so the next save is as small as ever and loads again.
TEST (SavedState, StateAtTheBoundsLoadsAndItsNextSaveLoadsAgain)
{
    auto source = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    setDistinctiveState (*source);
    const auto ownSave = saveState (*source);

    // Unknown properties and entries, a number of the longest length, an entry with children, a
    // second entry of an id (the first counts).
    const auto own = xmlTextOf (ownSave);
    const auto grown = own.replace ("<OrvoState ", "<OrvoState extra=\"1\" ")
                           .replace ("<PARAM id=\"transpose\" value=\"-5.0\"/>",
                                     "<PARAM id=\"transpose\" value=\"-5.0" + juce::String::repeatedString ("0", (int) maxNumberBytes - 4) + "\" more=\"x\"><c/></PARAM>"
                                                                                                                                             "<PARAM id=\"transpose\" value=\"3.0\"/><PARAM id=\"unknown\" value=\"1\"/>");
    ASSERT_EQ (grown.length() - own.length(), 156);

    const auto text = hostileXml::atTheBounds (grown, stateTextBounds, stateTextBounds.maxBytes);
    ASSERT_EQ ((size_t) text.getNumBytesAsUTF8(), stateTextBounds.maxBytes);

    auto loaded = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    loadState (*loaded, makeBlock (text));
    ASSERT_EQ (differingParameters (snapshotParameters (*source), snapshotParameters (*loaded)), juce::StringArray());

    const auto next = saveState (*loaded);
    EXPECT_EQ (xmlTextOf (next), xmlTextOf (ownSave)); // unknown and over-long content gone

    auto restored = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    loadState (*restored, next);
    EXPECT_EQ (differingParameters (snapshotParameters (*source), snapshotParameters (*restored)), juce::StringArray());
}

// An output key (a device identifier from the system) with every kind of character a text can hold:
// what XML can carry comes back exactly; the control characters it cannot carry even as references
// are left out of the state, and a key longer than any device's is left out whole, so that the
// state always loads again.
TEST (SavedState, EveryStorableCharacterSurvivesSaveAndLoad)
{
    const auto carried = juce::String::fromUTF8 ("tab\t lf\n cr\r crlf\r\n &amp; <a> \"q\" 'a' ]]> \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\xef\xbf\xbd ` ^ \x7f");
    const auto withControls = carried + juce::String::charToString (1) + juce::String::charToString (0x1f) + juce::String::charToString (0xb)
                              + juce::String::charToString (0xfffe) + juce::String::charToString (0xffff) + "end";

    const auto longest = juce::String::repeatedString (juce::String::charToString (0x10ffff), maxOutputKeyLength);
    const auto tooLong = longest + "x";

    for (const auto& [key, expected] : { std::pair { carried, carried }, std::pair { withControls, carried + "end" }, std::pair { longest, longest }, std::pair { tooLong, juce::String() } })
    {
        FakeMidiDevices devices ({ key, expected });
        auto source = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
        devices.attachTo (source->midiOutputPort);
        source->setOutput (key);
        ASSERT_EQ (source->getOutputKey(), key);
        const auto block = saveState (*source);

        auto restored = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
        devices.attachTo (restored->midiOutputPort);
        loadState (*restored, block);
        EXPECT_EQ (restored->getOutputKey(), expected);
        EXPECT_EQ (differingParameters (snapshotParameters (*source), snapshotParameters (*restored)), juce::StringArray());

        // The tree keeps the key as loaded, and the state saved from it loads again.
        EXPECT_EQ (restored->parameters.state.getProperty ("standaloneOutput").toString(), expected);
        auto again = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
        devices.attachTo (again->midiOutputPort);
        loadState (*again, saveState (*restored));
        EXPECT_EQ (again->getOutputKey(), expected);
    }
}
