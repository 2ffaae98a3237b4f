#include "engine/SavedState.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// Longer texts are not the product's: a number needs some 25 characters, an output key a device
// identifier. Both limits keep a state saved from the tree within stateXmlBounds however its
// characters are escaped (up to ten bytes each, each a reference).
constexpr int maxValueLength = 64;
constexpr int maxStatePropertyLength = 256;

// The plain value that a float parameter reports after setValue (normalised): the tree's adapter
// reads it back through one more normalise and denormalise.
float reportedValue (const juce::AudioParameterFloat& parameter, float normalised)
{
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised)));
}

// A skewed range does not map a plain value to a normalised one and back exactly, so a value
// restored through the framework would creep on every save and load. Among the normalised values
// next to the framework's choice, take one that lands exactly on the saved value.
void settleExactly (juce::AudioParameterFloat& parameter, float target)
{
    const auto start = parameter.convertTo0to1 (target);
    auto below = start;
    auto above = start;

    for (int step = 0; step < 32; ++step)
    {
        for (const auto candidate : { below, above })
        {
            if (reportedValue (parameter, candidate) == target)
            {
                parameter.setValueNotifyingHost (candidate);
                return;
            }
        }

        below = std::nextafter (below, 0.0f);
        above = std::nextafter (above, 1.0f);
    }
}
} // namespace

void writeStateBlock (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    juce::AudioProcessor::copyXmlToBinary (xml, destination);
}

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int size)
{
    if (data == nullptr || size <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    return parseStateText (bytes + headerSize, (size_t) juce::jmin (length, size - headerSize), stateXmlBounds);
}

std::unique_ptr<juce::XmlElement> parseStateText (const void* data, size_t size, const XmlBounds& bounds)
{
    if (data == nullptr || size > bounds.maxBytes || size > (size_t) std::numeric_limits<int>::max() - 4)
        return {};

    // The UTF-8 decoder peeks past a truncated multi-byte sequence, so it gets a zero-padded copy
    // rather than the caller's bytes, whose end may be the end of the host's buffer.
    juce::MemoryBlock copy (size + 4, true);
    copy.copyFrom (data, 0, size);
    const auto* text = static_cast<const char*> (copy.getData());

    // The XML parser steps back and forth over the text; over malformed UTF-8 the two directions
    // disagree and it can loop without end, so such text is refused as not XML.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) size) || ! isWithinXmlBounds (text, size, bounds))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) size));
}

juce::ValueTree readStateTree (const void* data, int size, const juce::Identifier& type)
{
    const auto xml = readStateBlock (data, size);

    // Case counts: XmlElement::hasTagName would ignore it.
    if (xml == nullptr || xml->getTagName() != type.toString())
        return {};

    return stateTreeFromXml (*xml, type);
}

juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml, const juce::Identifier& type)
{
    const auto parsed = juce::ValueTree::fromXml (xml);

    if (! parsed.isValid())
        return {};

    juce::ValueTree tree (type);
    tree.copyPropertiesAndChildrenFrom (parsed, nullptr);

    // A NaN would pass every range clamp of the parameters and reach the audio thread as a choice
    // index. A finite number beyond float's range would make the conversion to float undefined;
    // the largest float clamps to the same end of the parameter's range.
    for (auto child : tree)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        const auto value = (double) child.getProperty (valueProperty);

        if (std::isnan (value))
            child.removeProperty (valueProperty, nullptr);
        else if (std::isfinite (value) && std::abs (value) > (double) std::numeric_limits<float>::max())
            child.setProperty (valueProperty, std::copysign ((double) std::numeric_limits<float>::max(), value), nullptr);
        else if (child.getProperty (valueProperty).toString().length() > maxValueLength)
            child.setProperty (valueProperty, value, nullptr);
    }

    return tree;
}

void replaceParameterState (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& loaded)
{
    juce::ValueTree state (loaded.getType());

    for (int i = 0; i < loaded.getNumProperties(); ++i)
    {
        const auto name = loaded.getPropertyName (i);
        const auto& value = loaded.getProperty (name);

        if (std::find (std::begin (stateProperties), std::end (stateProperties), name) != std::end (stateProperties)
            && value.toString().length() <= maxStatePropertyLength)
            state.setProperty (name, value, nullptr);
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
    // here, so an entry with the current value is added for it.
    for (auto* parameter : parameters.processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            if (! state.getChildWithProperty (idProperty, ranged->paramID).isValid())
            {
                juce::ValueTree entry (parameterType);
                entry.setProperty (idProperty, ranged->paramID, nullptr);
                entry.setProperty (valueProperty, parameters.getRawParameterValue (ranged->paramID)->load(), nullptr);
                state.appendChild (entry, nullptr);
            }
        }
    }

    parameters.replaceState (state);

    for (const auto& [id, value] : savedValues)
        if (auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (id)))
            if (parameters.getRawParameterValue (id)->load() != value)
                settleExactly (*parameter, value);
}
