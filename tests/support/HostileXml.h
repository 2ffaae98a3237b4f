#pragma once

#include "engine/XmlBounds.h"

#include <juce_core/juce_core.h>

// Hostile XML texts built on the spot (no large files in the repository), shared by the tests of
// the state and preset loaders and by their benchmarks.
namespace hostileXml
{
// The root with the given number of levels nested under it.
inline juce::String nested (const juce::String& rootTag, int levels)
{
    juce::MemoryOutputStream out;
    out << "<" << rootTag << ">";

    for (int i = 0; i < levels; ++i)
        out << "<a>";

    for (int i = 0; i < levels; ++i)
        out << "</a>";

    out << "</" << rootTag << ">";
    return out.toString();
}

// An empty root with the given number of attributes, named by hexadecimal numbers (the parser
// takes names starting with a digit), so that 111,595 of them fit in 1 MiB.
inline juce::String manyAttributes (const juce::String& rootTag, int count)
{
    juce::MemoryOutputStream out;
    out << "<" << rootTag;

    for (int i = 0; i < count; ++i)
        out << " " << juce::String::toHexString (i) << "=\"\"";

    out << "/>";
    return out.toString();
}

// A plug-in state block holding the text: magic, length, the text, a zero byte.
inline juce::MemoryBlock stateBlock (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline void count (const juce::XmlElement& element, int& elements, int& attributes)
{
    ++elements;
    attributes += element.getNumAttributes();

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            count (*child, elements, attributes);
}

// The text of a product's tree (its root closing last) grown to every bound at once: a chain down
// to the deepest level allowed, siblings up to the element count carrying the attributes left, a
// value whose references take the whole copying allowance, and a comment up to totalBytes. Empty
// when the text does not fit.
inline juce::String atTheBounds (const juce::String& text, const XmlBounds& bounds, size_t totalBytes)
{
    const auto xml = juce::parseXML (text);

    if (xml == nullptr)
        return {};

    int elements = 0, attributes = 0;
    count (*xml, elements, attributes);

    const auto chain = bounds.maxDepth - 1;
    const auto siblings = bounds.maxElements - elements - chain;
    const auto siblingAttributes = bounds.maxAttributes - attributes - 1;

    juce::MemoryOutputStream inner;

    // The value: a plain run, then references, each of which the parser pays for with a copy of
    // the value so far.
    const size_t plainRun = 1 << 16;
    inner << "<d v=\"" << juce::String::repeatedString ("v", (int) plainRun);

    for (size_t copies = plainRun, offset = plainRun; copies <= bounds.maxReferenceCopies; offset += 5, copies += offset)
        inner << "&amp;";

    inner << "\">";

    for (int i = 1; i < chain; ++i)
        inner << "<d>";

    for (int i = 0; i < chain; ++i)
        inner << "</d>";

    for (int i = 0; i < siblings; ++i)
    {
        inner << "<s";

        for (int a = i; a < siblingAttributes; a += siblings)
            inner << " a" << a << "=\"1\"";

        inner << "/>";
    }

    const auto closeAt = text.lastIndexOf ("</");
    const auto head = text.substring (0, closeAt);
    const auto tail = text.substring (closeAt);
    const auto used = head.getNumBytesAsUTF8() + inner.getDataSize() + tail.getNumBytesAsUTF8() + 7;

    if (used > totalBytes)
        return {};

    return head + inner.toString() + "<!--" + juce::String::repeatedString ("c", (int) (totalBytes - used)) + "-->" + tail;
}
} // namespace hostileXml
