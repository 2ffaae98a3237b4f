#include "engine/SavedState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" read as a little-endian 32-bit value
constexpr int headerSize = 8;
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// The properties that a state carries on its root; a loaded tree keeps no others.
const juce::Identifier stateProperties[] { "stateVersion", "morphCC", "standaloneOutput", "currentPreset" };

// The plain value that a float parameter reports after setValue (normalised): the tree's adapter
// reads it back through one more normalise and denormalise.
float reportedValue (const juce::AudioParameterFloat& parameter, float normalised)
{
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised)));
}

// The framework keeps a parameter as a normalised float, and a skewed range maps few plain values
// to one and back exactly: restored through the framework alone, a value would creep on every save
// and load, and a value typed into a file would land up to a step of that float away. Among the
// normalised values next to the framework's choice, take the one that lands nearest the saved
// value, exactly on it whenever the parameter can hold it (every value that the product saves).
float nearestHeld (const juce::AudioParameterFloat& parameter, float target)
{
    const auto start = parameter.convertTo0to1 (target);
    auto nearest = start;
    auto nearestDistance = std::abs (reportedValue (parameter, start) - target);
    auto below = start;
    auto above = start;

    for (int step = 0; step < 32 && nearestDistance > 0.0f; ++step)
    {
        below = std::nextafter (below, 0.0f);
        above = std::nextafter (above, 1.0f);

        for (const auto candidate : { below, above })
        {
            const auto distance = std::abs (reportedValue (parameter, candidate) - target);

            if (distance < nearestDistance)
            {
                nearest = candidate;
                nearestDistance = distance;
            }
        }
    }

    return nearest;
}
} // namespace

void writeStateBlock (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    juce::AudioProcessor::copyXmlToBinary (xml, destination);
}

juce::ValueTree readStateTree (const void* data, int size, const juce::AudioProcessorValueTreeState& parameters)
{
    if (data == nullptr || size <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    const auto* text = bytes + headerSize;
    const auto available = (size_t) juce::jmin (length, size - headerSize);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));

    return readStateText (text, zero != nullptr ? (size_t) (zero - text) : available, stateTextBounds, parameters, RootTagMatch::exact);
}

void replaceParameterState (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& loaded)
{
    juce::ValueTree state (loaded.getType());

    for (int i = 0; i < loaded.getNumProperties(); ++i)
    {
        const auto name = loaded.getPropertyName (i);
        const auto& value = loaded.getProperty (name);

        if (std::find (std::begin (stateProperties), std::end (stateProperties), name) != std::end (stateProperties))
            state.setProperty (name, value.isString() ? juce::var (withXmlCharactersOnly (value.toString())) : value, nullptr);
    }

    // The tree state reads the first entry of an id, so that one is kept.
    std::map<juce::String, float> savedValues;

    for (const auto& child : loaded)
    {
        const auto id = child.getProperty (idProperty).toString();

        if (! child.hasType (parameterType) || parameters.getParameter (id) == nullptr || state.getChildWithProperty (idProperty, id).isValid())
            continue;

        juce::ValueTree entry (parameterType);
        entry.setProperty (idProperty, id, nullptr);

        if (child.hasProperty (valueProperty))
        {
            entry.setProperty (valueProperty, child.getProperty (valueProperty), nullptr);
            savedValues[id] = (float) (double) child.getProperty (valueProperty);
        }

        state.appendChild (entry, nullptr);
    }

    // The framework sends a parameter without an entry back to its default; it keeps its value
    // here, so an entry with the current value is added for it, in the framework's order of the
    // entries, so that a state loaded without entries saves as the same tree again.
    for (const auto& current : parameters.copyState())
    {
        const auto id = current.getProperty (idProperty).toString();

        if (current.hasType (parameterType) && parameters.getParameter (id) != nullptr && ! state.getChildWithProperty (idProperty, id).isValid())
        {
            juce::ValueTree entry (parameterType);
            entry.setProperty (idProperty, id, nullptr);
            entry.setProperty (valueProperty, parameters.getRawParameterValue (id)->load(), nullptr);
            state.appendChild (entry, nullptr);
        }
    }

    parameters.replaceState (state);

    for (const auto& [id, value] : savedValues)
        if (auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (id)))
            if (const auto held = parameters.getRawParameterValue (id)->load(); held != value)
                if (const auto nearest = nearestHeld (*parameter, value); reportedValue (*parameter, nearest) != held)
                    parameter->setValueNotifyingHost (nearest);
}
