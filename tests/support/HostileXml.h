#pragma once

#include "engine/StateText.h"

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

// An empty root with the given number of attributes, named "a" and a hexadecimal number.
inline juce::String manyAttributes (const juce::String& rootTag, int count)
{
    juce::MemoryOutputStream out;
    out << "<" << rootTag;

    for (int i = 0; i < count; ++i)
        out << " a" << juce::String::toHexString (i) << "=\"\"";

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

// Elements and attributes of the product's own text (no comments, each attribute value quoted).
inline void count (const juce::String& text, int& elements, int& attributes)
{
    for (int i = text.indexOfChar ('<'); i >= 0; i = text.indexOfChar (i + 1, '<'))
        if (! juce::String ("/?!").containsChar (text[i + 1]))
            ++elements;

    for (int i = text.indexOf ("=\""); i >= 0; i = text.indexOf (i + 1, "=\""))
        ++attributes;
}

// The text of a product's tree (its root closing last) grown to every bound at once: a chain down
// to the deepest level allowed, siblings up to the element count carrying the attributes left, one
// value of the longest length allowed in references, and then the given filler repeated up to
// totalBytes (a comment when none is given). Empty when the text does not fit.
inline juce::String atTheBounds (const juce::String& text, const StateTextBounds& bounds, size_t totalBytes, const juce::String& filler = {})
{
    int elements = 0, attributes = 0;
    count (text, elements, attributes);

    const auto chain = bounds.maxDepth - 1;
    const auto siblings = bounds.maxElements - elements - chain;
    const auto siblingAttributes = bounds.maxAttributes - attributes - 1;

    juce::MemoryOutputStream inner;

    // Each reference of the longest character takes four bytes of the value.
    inner << "<d v=\"" << juce::String::repeatedString ("&#x10FFFF;", (int) bounds.maxValueBytes / 4) << "\">";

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
    auto used = head.getNumBytesAsUTF8() + inner.getDataSize() + tail.getNumBytesAsUTF8();

    if (filler.isEmpty())
    {
        used += 7;
        return used > totalBytes ? juce::String() : head + inner.toString() + "<!--" + juce::String::repeatedString ("c", (int) (totalBytes - used)) + "-->" + tail;
    }

    if (used > totalBytes)
        return {};

    const auto pieces = (int) ((totalBytes - used) / filler.getNumBytesAsUTF8());
    return head + inner.toString() + juce::String::repeatedString (filler, pieces) + juce::String::repeatedString (" ", (int) (totalBytes - used - (size_t) pieces * filler.getNumBytesAsUTF8())) + tail;
}
} // namespace hostileXml
