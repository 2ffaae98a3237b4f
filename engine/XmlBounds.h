#pragma once

#include <cstddef>

// Bounds on XML text from outside (plug-in states, preset files), checked by one linear scan before
// the text reaches juce::parseXML. That parser recurses once per level of nesting, and appends the
// character of each reference in an attribute value by copying the value read so far; both turn
// small hostile texts into crashes or minutes of work.
struct XmlBounds
{
    size_t maxBytes;
    int maxDepth;
    int maxElements;
    int maxAttributes;
    size_t maxReferenceCopies; // bytes that the parser copies for the references in attribute values
};

// True when the text, read up to its first zero byte as the parser reads it, has one root element
// within the bounds and nothing the scan cannot follow exactly: no document type declaration (its
// entities can nest without end), only the five named and numeric character references, every
// start tag written plainly (name right after '<', quoted attribute values), and no attribute
// named "base64:..." (juce::ValueTree::fromXml would allocate whatever size its value names).
bool isWithinXmlBounds (const char* text, size_t size, const XmlBounds& bounds);
