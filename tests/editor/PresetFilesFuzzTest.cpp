/*
 * Generates 200 XML documents from a fixed seed, naming the processor's real parameter IDs, and
 * feeds each to loadPresetBytes in a random one of four byte encodings. Each load runs under a
 * five-second deadline. Each accepted document is then round-tripped twice, once through the
 * plug-in state and once through freshly created preset text, each into a new processor. The final
 * two checks keep the generator useful: with 200 documents, more than 10 must be accepted and
 * fewer than 190.
 */
#include "editor/PresetFiles.h"
#include "engine/OrvoAudioProcessor.h"
#include "tests/engine/ParameterSnapshot.h"
#include "tests/support/InputDeadline.h"
#include "tests/support/XmlFuzzInput.h"

#include <gtest/gtest.h>

// Structured hostile documents in the encodings a preset file may have, read as the "Load" button
// reads a file, each within a time limit. A refused file changes nothing; an accepted one leaves legal parameters, and the
// state and preset saved next load again to the same parameters.

namespace
{
// encoding 0 gives plain UTF-8, 1 UTF-8 behind its byte-order mark, 2 UTF-16 little-endian and 3
// UTF-16 big-endian, each of the last two with its mark.
juce::MemoryBlock encoded (const std::string& text, int encoding)
{
    juce::MemoryOutputStream out;

    if (encoding == 0)
        return juce::MemoryBlock (text.data(), text.size());

    if (encoding == 1)
    {
        out.write ("\xef\xbb\xbf", 3);
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    }

    const bool big = encoding == 3;
    // writeShort writes little-endian, so 0xfeff comes out as the little-endian mark and 0xfffe as
    // the big-endian one.
    out.writeShort ((short) (big ? 0xfffe : 0xfeff));

    // Decoding into a juce::String lets toUTF16 write code points as 16-bit units, including
    // surrogate pairs for characters above U+FFFF.
    const auto decoded = juce::String::fromUTF8 (text.data(), (int) text.size());

    // Walks the UTF-16 buffer up to its terminating zero unit, which is not written.
    for (auto* unit = decoded.toUTF16().getAddress(); *unit != 0; ++unit)
        big ? out.writeShortBigEndian ((short) *unit) : out.writeShort ((short) *unit);

    return out.getMemoryBlock();
}
} // namespace

TEST (PresetFilesFuzz, StructuredDocumentsInEveryEncoding)
{
    OrvoAudioProcessor processor;
    std::vector<juce::String> ids;

    for (auto* parameter : processor.getParameters())
        ids.push_back (dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID);

    // A fixed seed makes every run produce the same 200 documents and encodings, so a failure
    // repeats.
    juce::Random random (18);
    XmlFuzzInput input (random, ids, presetTextBounds);
    InputDeadline deadline (std::chrono::seconds (5));
    int accepted = 0;
    const int documents = 200;

    for (int i = 0; i < documents; ++i)
    {
        const auto text = input.document();
        const auto bytes = encoded (text, random.nextInt (4));
        const auto before = snapshotParameters (processor);

        // The label names the document, so a timeout reports which one hung.
        deadline.arm ("document " + std::to_string (i));
        const auto loaded = loadPresetBytes (processor.parameters, bytes);
        // Disarming before the checks limits the deadline to the load alone.
        deadline.disarm();

        if (! loaded)
        {
            // A refused document must leave every parameter exactly as it was.
            ASSERT_EQ (differingParameters (before, snapshotParameters (processor)), juce::StringArray()) << "document " << i;
            continue;
        }

        ++accepted;
        ASSERT_EQ (illegalParameters (processor), juce::String()) << "document " << i;

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        OrvoAudioProcessor fromState;
        // A new processor restored from the saved state must match parameter for parameter.
        fromState.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_EQ (differingParameters (snapshotParameters (processor), snapshotParameters (fromState)), juce::StringArray()) << "document " << i;

        const auto preset = createPresetText (processor.parameters);
        OrvoAudioProcessor fromPreset;
        // The preset text is passed as its UTF-8 bytes without a terminator, as a file would
        // supply them.
        ASSERT_TRUE (loadPresetBytes (fromPreset.parameters, juce::MemoryBlock (preset.toRawUTF8(), preset.getNumBytesAsUTF8()))) << "document " << i;
        ASSERT_EQ (differingParameters (snapshotParameters (processor), snapshotParameters (fromPreset)), juce::StringArray()) << "document " << i;
    }

    EXPECT_GT (accepted, documents / 20);
    EXPECT_LT (accepted, documents - documents / 20);
}
