#pragma once

#include "engine/StateText.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in state block: the magic "VC2!", the little-endian length N of the XML text, the XML
// text on one line, a zero byte; N + 9 bytes in all. Free functions, safe on any thread.

// Overwrites the destination with the block of the given element; nothing of its old content stays.
void writeStateBlock (const juce::XmlElement& xml, juce::MemoryBlock& destination);

// The tree of a block, read by readStateText with stateTextBounds and the root tag exactly the
// tree's type, or an invalid tree when the block is too small, has another magic, a length that is
// zero or has bit 31 set, or text that readStateText refuses. The text ends at its first zero byte,
// as the framework's wrapping reads it; a length beyond the data reads what is there, and nothing
// past size bytes is ever read.
juce::ValueTree readStateTree (const void* data, int size, const juce::AudioProcessorValueTreeState& parameters);

// Replaces the parameter tree by a loaded one. A parameter with an entry ends on the entry's value
// (its default when the entry has none); a parameter without an entry keeps its value. The framework
// keeps a parameter as a normalised float, so a skewed range cannot hold every plain value: a value
// ends exactly on the entry's whenever the parameter can hold it (every value the product saves),
// otherwise on the nearest one it can hold ("morphDurFree" 7 ends on 6.9999957). Only the entries of
// this processor's parameters and the four state properties are kept, so that the live tree, and
// every state and preset saved from it, stays as small as the product writes it.
void replaceParameterState (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& loaded);
