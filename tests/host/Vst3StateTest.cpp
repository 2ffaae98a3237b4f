#include "tests/host/HostedPlugin.h"
#include "tests/support/InputDeadline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
// The bytes that the component keeps in a host's project: what JUCE's host stores under
// "IComponent" in its own state.
juce::MemoryBlock componentStateIn (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* chunk = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (chunk->getAllSubText());

    return component;
}

// The host hands the component these bytes as its state, then refreshes its controller and its
// own view of the parameters from the component, as on opening a project.
void handComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
{
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (hostState, wrapped);
    instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

std::vector<float> pluginParameters (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;

    for (int i = 0; i < pluginParameterCount; ++i)
        values.push_back (instance.getParameters()[i]->getValue());

    return values;
}

constexpr size_t magicSize = 15; // "JUCEPrivateData"

// The wrapper's tail: a zero int64, its private data, that data's size as an int64 (here any
// size), the magic.
juce::MemoryBlock withTail (const void* product, size_t productSize, const juce::MemoryBlock& privateData, juce::uint64 storedSize)
{
    juce::MemoryOutputStream out;
    out.write (product, productSize);
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 ((juce::int64) storedSize);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}
} // namespace

// A state reaches the product only through the wrapper, which reads its own tail first. Its size is
// used only when it fits in the data, and nothing of a state, the tail's bypass included, is
// applied unless the product takes the state; the product's own saved state loads in full.
TEST (Vst3State, WrapperTailIsBoundedAndFollowsTheProduct)
{
    HostedPlugin fresh;
    ASSERT_NE (fresh.instance, nullptr) << fresh.error;
    const auto freshValues = pluginParameters (*fresh.instance);
    ASSERT_NE (fresh.instance->getBypassParameter(), nullptr);
    const auto bypassIndex = fresh.instance->getBypassParameter()->getParameterIndex();

    // A host saved this with the plug-in bypassed and some parameters moved.
    const auto saved = componentStateIn (stateWith ({ { 0, 0.7f }, { 30, 1.0f }, { 60, 0.25f }, { bypassIndex, 1.0f } }));
    ASSERT_GT (saved.getSize(), 2 * sizeof (juce::int64) + magicSize);
    const auto* savedBytes = static_cast<const char*> (saved.getData());
    ASSERT_EQ (std::memcmp (savedBytes + saved.getSize() - magicSize, "JUCEPrivateData", magicSize), 0);

    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, savedBytes + saved.getSize() - magicSize - sizeof (juce::int64), sizeof (juce::int64));
    ASSERT_LT (privateSize, saved.getSize());
    const auto productSize = saved.getSize() - (size_t) privateSize - 2 * sizeof (juce::int64) - magicSize;
    const juce::MemoryBlock privateData (savedBytes + productSize + sizeof (juce::int64), (size_t) privateSize);

    HostedPlugin source;
    ASSERT_NE (source.instance, nullptr);
    handComponentState (*source.instance, saved);
    const auto savedValues = pluginParameters (*source.instance);
    ASSERT_NE (savedValues, freshValues);

    const auto withSize = [&] (juce::uint64 size)
    { return withTail (savedBytes, productSize, privateData, size); };

    auto refused = saved;
    static_cast<char*> (refused.getData())[0] = 'X';

    // A tree of the wrapper's type that claims more properties than any data could hold: the
    // framework's tree reader would spin through them.
    juce::MemoryOutputStream endless;
    endless.writeString ("JUCEPrivateData");
    endless.writeCompressedInt (std::numeric_limits<int>::max());
    endless.writeString ("Bypass");

    juce::MemoryOutputStream shortState;
    shortState.writeInt64 ((juce::int64) 0x8000000000000010ull);
    shortState << "JUCEPrivateData";

    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        bool productLoads;
        bool bypassed;
    };

    const Case cases[] {
        { "the product's own saved state", saved, true, true },
        { "23 bytes: a private data size of 2^63 + 16, the magic", shortState.getMemoryBlock(), false, false },
        { "a private data size of 2^64 - 4104", withSize (~(juce::uint64) 0 - 4103), true, false },
        { "a private data size one past the data", withSize (privateSize + productSize + 1), true, false },
        { "a state the product refuses, its tail bypassing", refused, false, false },
        { "private data the wrapper never writes", withTail (savedBytes, productSize, endless.getMemoryBlock(), endless.getDataSize()), true, false },
    };

    InputDeadline deadline (std::chrono::seconds (10));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostedPlugin target;
        ASSERT_NE (target.instance, nullptr);

        deadline.arm (c.name);
        handComponentState (*target.instance, c.state);
        deadline.disarm();

        EXPECT_EQ (pluginParameters (*target.instance), c.productLoads ? savedValues : freshValues);
        EXPECT_EQ (target.instance->getBypassParameter()->getValue(), c.bypassed ? 1.0f : 0.0f);
    }
}
