#include "engine/FactoryPresets.h"
#include "engine/OrvoAudioProcessor.h"
#include "engine/SavedState.h"
#include "tests/engine/ParameterSnapshot.h"
#include "tests/support/ProcessorRunner.h"
#include "tests/support/XmlFuzzInput.h"

#include <gtest/gtest.h>

#include <cmath>

// Seeded mutations of valid state blocks, and structured hostile documents in the binary wrapping,
// fed to setStateInformation. After every call the processor holds either exactly what it had (the
// block was refused) or parameters that are all legal values of their ranges. Shards, so that
// ctest runs them side by side.

namespace
{
void writeLengthField (juce::uint8* block, juce::uint32 length)
{
    for (int i = 0; i < 4; ++i)
        block[4 + i] = (juce::uint8) (length >> (8 * i));
}

using Bytes = std::vector<juce::uint8>;

Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

Bytes stateOf (int presetIndex, const juce::String& output, int morphCC)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    applyFactoryPreset (processor->parameters, getFactoryPresets()[(size_t) presetIndex]);
    setPlainValue (*processor, "morphPos", 12.5f * (float) presetIndex);
    processor->currentPresetIndex = presetIndex;
    processor->morphCC = morphCC;
    processor->setOutput (output);

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return bytesOf (block);
}

void mutate (Bytes& bytes, const Bytes& other, juce::Random& random)
{
    const auto position = [&] (size_t size)
    { return size == 0 ? (size_t) 0 : (size_t) random.nextInt ((int) size); };

    for (int round = 1 + random.nextInt (3); round > 0; --round)
    {
        switch (random.nextInt (6))
        {
            case 0: // bit flips
                for (int flips = 1 + random.nextInt (8); flips > 0 && ! bytes.empty(); --flips)
                    bytes[position (bytes.size())] ^= (juce::uint8) (1 << random.nextInt (8));
                break;

            case 1: // truncation
                bytes.resize (position (bytes.size() + 1));
                break;

            case 2: // splice: a run of the other block over or into this one
            {
                const auto from = position (other.size());
                const auto length = juce::jmin ((size_t) random.nextInt (200), other.size() - from);
                const auto to = position (bytes.size() + 1);

                if (random.nextBool())
                    bytes.insert (bytes.begin() + (std::ptrdiff_t) to, other.begin() + (std::ptrdiff_t) from, other.begin() + (std::ptrdiff_t) (from + length));
                else
                    for (size_t i = 0; i < length && to + i < bytes.size(); ++i)
                        bytes[to + i] = other[from + i];
                break;
            }

            case 3: // a random length field
                if (bytes.size() >= 8)
                {
                    const juce::uint32 lengths[] { (juce::uint32) random.nextInt(), (juce::uint32) random.nextInt (4096), 0x7fffffffu, 0x80000000u, 0xffffffffu, (juce::uint32) bytes.size() };
                    writeLengthField (bytes.data(), lengths[random.nextInt (6)]);
                }
                break;

            case 4: // a run of random bytes
                for (auto n = position (bytes.size()), count = (size_t) random.nextInt (16); count > 0 && n < bytes.size(); ++n, --count)
                    bytes[n] = (juce::uint8) random.nextInt (256);
                break;

            default: // a run cut out
            {
                const auto from = position (bytes.size());
                const auto length = juce::jmin ((size_t) random.nextInt (64), bytes.size() - from);
                bytes.erase (bytes.begin() + (std::ptrdiff_t) from, bytes.begin() + (std::ptrdiff_t) (from + length));
                break;
            }
        }
    }
}

// The framework's own reading of a block, as the judge of refusal; on a padded copy, and only over
// well-formed UTF-8, on which its parser is known to finish.
bool isAcceptableBlock (const Bytes& bytes)
{
    juce::MemoryBlock padded (bytes.data(), bytes.size());
    padded.append ("\0\0\0\0", 4);

    if (bytes.size() > 8)
    {
        const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes.data() + 4);
        const auto* text = static_cast<const char*> (padded.getData()) + 8;

        if (length > 0 && ! juce::CharPointer_UTF8::isValidString (text, juce::jmin (length, (int) bytes.size() - 8)))
            return false;
    }

    const auto xml = juce::AudioProcessor::getXmlFromBinary (padded.getData(), (int) bytes.size());
    return xml != nullptr && xml->getTagName() == "OrvoState";
}

void fuzzShard (juce::int64 seed, int mutations)
{
    const std::vector<Bytes> valid { stateOf (2, "synth:bells", 21), stateOf (8, "synth:organ", -1), stateOf (9, "synth", 127) };

    juce::Random random (seed);
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    int accepted = 0;

    for (int i = 0; i < mutations; ++i)
    {
        auto bytes = valid[(size_t) random.nextInt ((int) valid.size())];
        mutate (bytes, valid[(size_t) random.nextInt ((int) valid.size())], random);

        const auto before = snapshotParameters (*processor);
        const auto morphCCBefore = processor->morphCC.load();
        const auto presetBefore = processor->currentPresetIndex.load();

        processor->setStateInformation (bytes.data(), (int) bytes.size());

        if (isAcceptableBlock (bytes))
        {
            ++accepted;
            const auto illegal = illegalParameters (*processor);
            ASSERT_TRUE (illegal.isEmpty()) << "mutation " << i << ": " << illegal;
        }
        else
        {
            ASSERT_EQ (differingParameters (before, snapshotParameters (*processor)), juce::StringArray()) << "mutation " << i;
            ASSERT_EQ (processor->morphCC.load(), morphCCBefore) << "mutation " << i;
            ASSERT_EQ (processor->currentPresetIndex.load(), presetBefore) << "mutation " << i;
        }
    }

    // Both outcomes must be exercised in quantity for the shard to mean anything.
    EXPECT_GT (accepted, mutations / 20);
    EXPECT_LT (accepted, mutations - mutations / 20);
}
std::vector<juce::String> parameterIds()
{
    std::vector<juce::String> ids;
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    for (auto* parameter : processor->getParameters())
        ids.push_back (dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID);

    return ids;
}

// The document in the binary wrapping, its length field true or not, with or without the zero.
Bytes wrapped (const std::string& text, juce::Random& random)
{
    Bytes bytes { 0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0 };
    bytes.insert (bytes.end(), text.begin(), text.end());

    const juce::uint32 lengths[] { (juce::uint32) text.size(), (juce::uint32) text.size(), (juce::uint32) text.size() + 100, (juce::uint32) random.nextInt ((int) text.size() + 1), 0x80000000u };
    writeLengthField (bytes.data(), lengths[random.nextInt (5)]);

    if (random.nextInt (4) != 0)
        bytes.push_back (0);

    return bytes;
}

// The text that the loader hands to the parser, when the wrapping lets it through.
std::string textOf (const Bytes& bytes)
{
    if (bytes.size() <= 8)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes.data() + 4);

    if (length <= 0)
        return {};

    return std::string (bytes.begin() + 8, bytes.begin() + 8 + juce::jmin ((std::ptrdiff_t) length, (std::ptrdiff_t) bytes.size() - 8));
}

void structuredShard (juce::int64 seed, int documents)
{
    juce::Random random (seed);
    XmlFuzzInput input (random, parameterIds(), stateXmlBounds);
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    int accepted = 0;

    for (int i = 0; i < documents; ++i)
    {
        const auto bytes = wrapped (input.document(), random);
        const auto text = textOf (bytes);

        // The scan must never let through more than the bounds, as the parser reads the text.
        std::unique_ptr<juce::XmlElement> xml;

        if (isWithinXmlBounds (text.data(), text.size(), stateXmlBounds) && juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
            xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

        if (xml != nullptr)
        {
            ASSERT_EQ (xmlFuzz::shapeBeyond (*xml, stateXmlBounds), juce::String()) << "document " << i;
        }

        const auto before = snapshotParameters (*processor);
        const auto morphCCBefore = processor->morphCC.load();
        const auto presetBefore = processor->currentPresetIndex.load();

        processor->setStateInformation (bytes.data(), (int) bytes.size());

        if (xml != nullptr && xml->getTagName() == "OrvoState")
        {
            ++accepted;
            ASSERT_EQ (illegalParameters (*processor), juce::String()) << "document " << i;

            // Whatever was loaded saves as a state that loads again to the same parameters.
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);
            auto restored = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
            restored->setStateInformation (saved.getData(), (int) saved.getSize());
            ASSERT_EQ (differingParameters (snapshotParameters (*processor), snapshotParameters (*restored)), juce::StringArray()) << "document " << i;
        }
        else
        {
            ASSERT_EQ (differingParameters (before, snapshotParameters (*processor)), juce::StringArray()) << "document " << i;
            ASSERT_EQ (processor->morphCC.load(), morphCCBefore) << "document " << i;
            ASSERT_EQ (processor->currentPresetIndex.load(), presetBefore) << "document " << i;
        }
    }

    EXPECT_GT (accepted, documents / 20);
    EXPECT_LT (accepted, documents - documents / 20);
}
} // namespace

TEST (SavedStateFuzz, Structured1) { structuredShard (1, 400); }
TEST (SavedStateFuzz, Structured2) { structuredShard (2, 400); }

TEST (SavedStateFuzz, Shard1) { fuzzShard (1, 25000); }
TEST (SavedStateFuzz, Shard2) { fuzzShard (2, 25000); }
TEST (SavedStateFuzz, Shard3) { fuzzShard (3, 25000); }
TEST (SavedStateFuzz, Shard4) { fuzzShard (4, 25000); }
