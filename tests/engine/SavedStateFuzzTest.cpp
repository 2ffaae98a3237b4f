#include "engine/FactoryPresets.h"
#include "engine/OrvoAudioProcessor.h"
#include "engine/SavedState.h"
#include "tests/engine/ParameterSnapshot.h"
#include "tests/support/InputDeadline.h"
#include "tests/support/ProcessorRunner.h"
#include "tests/support/XmlFuzzInput.h"

#include <gtest/gtest.h>

#include <cmath>

// Seeded mutations of valid state blocks, and structured hostile documents in the binary wrapping,
// fed to setStateInformation, each within a time limit. After every call the processor holds either
// exactly what it had (the reader refused the block) or parameters that are all legal values of
// their ranges, and the state it saves next loads again to the same parameters. Shards, so that
// ctest runs them side by side.

namespace
{
// Far above the few milliseconds the largest input takes, also in the sanitizer build.
constexpr std::chrono::seconds inputTimeLimit { 5 };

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

// Loads the block into the processor and checks the outcome; true when it was accepted.
bool loadAndCheck (OrvoAudioProcessor& processor, OrvoAudioProcessor& restored, const Bytes& bytes, const std::string& name)
{
    const auto before = snapshotParameters (processor);
    const auto morphCCBefore = processor.morphCC.load();
    const auto presetBefore = processor.currentPresetIndex.load();
    const auto accepted = readStateTree (bytes.data(), (int) bytes.size(), processor.parameters).isValid();

    processor.setStateInformation (bytes.data(), (int) bytes.size());

    if (! accepted)
    {
        EXPECT_EQ (differingParameters (before, snapshotParameters (processor)), juce::StringArray()) << name;
        EXPECT_EQ (processor.morphCC.load(), morphCCBefore) << name;
        EXPECT_EQ (processor.currentPresetIndex.load(), presetBefore) << name;
        return false;
    }

    EXPECT_EQ (illegalParameters (processor), juce::String()) << name;
    const auto morphCC = processor.morphCC.load();
    EXPECT_TRUE (morphCC >= -1 && morphCC <= 127) << name << ": morphCC " << morphCC;

    // Whatever was loaded saves as a state that loads again to the same values.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (differingParameters (snapshotParameters (processor), snapshotParameters (restored)), juce::StringArray()) << name;
    EXPECT_EQ (restored.morphCC.load(), morphCC) << name;
    EXPECT_EQ (restored.currentPresetIndex.load(), processor.currentPresetIndex.load()) << name;
    return true;
}

void fuzzShard (juce::int64 seed, int mutations)
{
    const std::vector<Bytes> valid { stateOf (2, "synth:bells", 21), stateOf (8, "synth:organ", -1), stateOf (9, "synth", 127) };

    juce::Random random (seed);
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    auto restored = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    InputDeadline deadline (inputTimeLimit);
    int accepted = 0;

    for (int i = 0; i < mutations; ++i)
    {
        auto bytes = valid[(size_t) random.nextInt ((int) valid.size())];
        mutate (bytes, valid[(size_t) random.nextInt ((int) valid.size())], random);

        const auto name = "seed " + std::to_string (seed) + " mutation " + std::to_string (i);
        deadline.arm (name);
        accepted += loadAndCheck (*processor, *restored, bytes, name) ? 1 : 0;
        deadline.disarm();

        if (::testing::Test::HasFailure())
            return;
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

void structuredShard (juce::int64 seed, int documents)
{
    juce::Random random (seed);
    XmlFuzzInput input (random, parameterIds(), stateTextBounds);
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    auto restored = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    InputDeadline deadline (inputTimeLimit);
    int accepted = 0;

    for (int i = 0; i < documents; ++i)
    {
        const auto bytes = wrapped (input.document(), random);
        const auto name = "seed " + std::to_string (seed) + " document " + std::to_string (i);
        deadline.arm (name);
        accepted += loadAndCheck (*processor, *restored, bytes, name) ? 1 : 0;
        deadline.disarm();

        if (::testing::Test::HasFailure())
            return;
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
