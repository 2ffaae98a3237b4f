#pragma once

#include "engine/XmlBounds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in state block: the magic "VC2!", the little-endian length N of the XML text, the XML
// text on one line, a zero byte; N + 9 bytes in all. Free functions, safe on any thread.

// The product writes two levels, 65 elements and about 2.3 KB; whatever a load leaves in the tree
// saves within these again (see replaceParameterState).
inline constexpr XmlBounds stateXmlBounds { 1024 * 1024, 32, 2048, 8192, 4 * 1024 * 1024 };

// Overwrites the destination with the block of the given element; nothing of its old content stays.
void writeStateBlock (const juce::XmlElement& xml, juce::MemoryBlock& destination);

// The XML of a block, or null when the block is too small, has another magic, a length that is zero
// or has bit 31 set, or text that does not parse or leaves stateXmlBounds. A length beyond the data
// reads what is there.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int size);

// The XML of UTF-8 text (no terminating zero needed), or null when the text is not valid UTF-8, not
// well-formed XML or outside the bounds. The reading of every outside state: plug-in state blocks
// and preset files.
std::unique_ptr<juce::XmlElement> parseStateText (const void* text, size_t size, const XmlBounds& bounds);

// The parameter tree held by a state element, of the given type whatever the element's tag (the
// caller checks the tag), or an invalid tree. Values are sanitised as by readStateTree.
juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml, const juce::Identifier& type);

// The tree of a block whose root element is of the given type, or an invalid tree. A parameter
// value that is not a number (NaN) is dropped, so that the parameter takes its default instead;
// one beyond float's range is limited to it.
juce::ValueTree readStateTree (const void* data, int size, const juce::Identifier& type);

// Replaces the parameter tree by a loaded one. A parameter with an entry ends on exactly the entry's
// value (its default when the entry has none); a parameter without an entry keeps its value. Only
// the entries of this processor's parameters and the four state properties are kept, so that the
// live tree, and every state and preset saved from it, stays as small as the product writes it.
void replaceParameterState (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& loaded);
