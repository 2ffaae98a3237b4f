#pragma once

#include "engine/OrvoAudioProcessor.h"

#include <cmath>
#include <map>
#include <ostream>

namespace juce
{
// Lets test failures print lists of ids.
inline void PrintTo (const StringArray& strings, std::ostream* out)
{
    *out << "[" << strings.joinIntoString (", ") << "]";
}
} // namespace juce

// Every parameter's plain value by id, for comparing whole processor states.
using ParameterSnapshot = std::map<juce::String, float>;

inline ParameterSnapshot snapshotParameters (OrvoAudioProcessor& processor)
{
    ParameterSnapshot snapshot;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            snapshot[ranged->paramID] = processor.parameters.getRawParameterValue (ranged->paramID)->load();

    return snapshot;
}

// Ids whose values differ, for readable failure messages.
inline juce::StringArray differingParameters (const ParameterSnapshot& expected, const ParameterSnapshot& actual)
{
    juce::StringArray ids;

    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);

        if (found == actual.end() || found->second != value)
            ids.add (id + " " + juce::String (value) + " -> " + (found == actual.end() ? juce::String ("missing") : juce::String (found->second)));
    }

    return ids;
}

// Parameters whose values are not legal values of their ranges, with those values; empty when all
// are legal.
inline juce::String illegalParameters (OrvoAudioProcessor& processor)
{
    juce::StringArray illegal;

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto value = processor.parameters.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();

        if (! std::isfinite (value) || value < range.start || value > range.end || range.snapToLegalValue (value) != value)
            illegal.add (ranged->paramID + "=" + juce::String (value));
    }

    return illegal.joinIntoString (", ");
}
