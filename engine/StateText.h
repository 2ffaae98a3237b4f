#pragma once

#include "engine/BoundedXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>

// The reading of every state's XML text from outside (plug-in states, the standalone program's
// saved state, preset files), by the bounded reader of BoundedXml.h; the state tree is built in its
// callbacks directly, so no other XML parser ever sees the text. Safe on any thread.

// The product writes two levels, 65 elements, 132 attributes and about 2.3 KB.
using StateTextBounds = XmlTextBounds;

inline constexpr StateTextBounds stateTextBounds { 1024 * 1024, 32, 2048, 8192, 1024 };

// A number needs some 25 characters, an output key a device identifier. A longer value is a breach.
inline constexpr size_t maxNumberBytes = 64;
inline constexpr int maxOutputKeyLength = 256;

enum class RootTagMatch
{
    exact,
    ignoringCase
};

// The state tree of UTF-8 text, with or without a byte-order mark (no terminating zero needed;
// neither the encoding declared in the text nor its first bytes make it anything but UTF-8), of the
// parameters' tree type, or an invalid tree when the text is not well-formed XML, declares a
// document type, leaves the bounds, or its root tag is not the tree's type.
//
// The tree holds the root's "stateVersion", "morphCC", "currentPreset" and "standaloneOutput" and
// one "PARAM" entry (id, value) for the first entry of each known parameter among the root's
// children; anything else is skipped. Numbers are read exactly, locale-free and without overflow:
// - a parameter value is clamped to the parameter's range; one that is no number (NaN included)
//   leaves the entry without a value, which gives the parameter its default;
// - "morphCC" outside 0..127 or no integer is -1, no controller;
// - "currentPreset" is kept as any integer of int's range (one outside 0..9 lights no preset);
//   anything else is -1, no preset, so that nothing is applied over the parameters;
// - "stateVersion" is kept only as an integer of int's range.
juce::ValueTree readStateText (const void* text, size_t size, const StateTextBounds& bounds, const juce::AudioProcessorValueTreeState& parameters, RootTagMatch match);

// The text without the characters XML 1.0 cannot carry, not even as a reference (the control
// characters but tab, line feed and carriage return, U+FFFE, U+FFFF), which the framework's writer
// would write as references that no conforming parser reads. Every text the product stores in its
// tree passes through here, so that each state and preset it writes loads again.
juce::String withXmlCharactersOnly (const juce::String& text);
