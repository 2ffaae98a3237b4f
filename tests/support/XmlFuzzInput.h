#pragma once

#include "engine/XmlBounds.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Structured hostile XML for the loaders' fuzz runs: documents near every bound (depth, elements,
// attributes, reference copies, size) and beyond, with the markup that can hide nesting from a
// scan (comments, CDATA, processing instructions, document types, quotes of both kinds, references
// good and bad, unquoted values), then damaged byte by byte.
class XmlFuzzInput
{
public:
    XmlFuzzInput (juce::Random& randomToUse, std::vector<juce::String> parameterIdsToUse, const XmlBounds& boundsToApproach) :
        random (randomToUse), parameterIds (std::move (parameterIdsToUse)), bounds (boundsToApproach)
    {
    }

    std::string document()
    {
        out.clear();
        elementsLeft = pick ({ 40, 200, bounds.maxElements + random.nextInt (9) - 4 });
        attributesLeft = pick ({ 100, 400, bounds.maxAttributes + random.nextInt (9) - 4 });
        referenceCopiesLeft = chance (10) ? bounds.maxReferenceCopies + 64 : 4096;
        tricksLeft = chance (4) ? 1 : 0;

        if (chance (2))
            out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

        if (trick (4))
            out += pickText ({ "<!DOCTYPE OrvoState>", "<!DOCTYPE OrvoState [<!ENTITY e \"<a><a></a></a>\">]>" });
        else if (chance (4))
            out += pickText ({ "<!-- <a> -->", "<?pi <a> ?>" });

        element (pick ({ 0, 0, 0, 1 }) == 0 ? "OrvoState" : pickText ({ "orvostate", "PLUGINSTATE", "a" }), 0, pickDepth());

        if (chance (6))
            out += std::string ((size_t) random.nextInt (1 << 20), 'p');

        if (chance (8))
            damage();

        return out;
    }

private:
    bool chance (int oneIn) { return random.nextInt (oneIn) == 0; }

    // At most one piece of hiding markup per document, so that the others can be accepted.
    bool trick (int oneIn)
    {
        if (tricksLeft == 0 || ! chance (oneIn))
            return false;

        --tricksLeft;
        return true;
    }

    int pick (std::initializer_list<int> choices) { return choices.begin()[random.nextInt ((int) choices.size())]; }

    std::string pickText (std::initializer_list<const char*> choices) { return choices.begin()[random.nextInt ((int) choices.size())]; }

    // Mostly shallow, often just either side of the bound, sometimes far beyond it.
    int pickDepth()
    {
        switch (random.nextInt (4))
        {
            case 0:
                return 2;
            case 1:
                return 1 + random.nextInt (6);
            case 2:
                return bounds.maxDepth - 2 + random.nextInt (5);
            default:
                return bounds.maxDepth + random.nextInt (200);
        }
    }

    void element (const std::string& tag, int depth, int chainLeft)
    {
        --elementsLeft;
        out += trick (40) ? "< " + tag : "<" + tag;

        const auto attributeCount = depth == 0 && chance (4) ? attributesLeft : random.nextInt (4);

        for (int i = 0; i < attributeCount; ++i)
            attribute (depth == 0 ? "a" + std::to_string (i) : (trick (8) ? "base64:y" : pickText ({ "id", "value", "x" })), depth == 0 && i == 0);

        if (trick (30))
            out += pickText ({ " x=<a>", " <!-- -->", " y=\"&x\" z=';\"><a><a>'" });

        const bool isParameter = depth == 1;

        if (isParameter && chance (3))
        {
            out += "/>";
            return;
        }

        out += ">";

        if (depth == 0)
        {
            // The product's own entries first, so that accepted documents change parameters.
            for (const auto& id : parameterIds)
            {
                if (chance (2))
                {
                    --elementsLeft;
                    out += "<PARAM id=\"" + id.toStdString() + "\" value=\"" + number() + "\"/>";
                }
            }
        }

        if (chainLeft > 1)
            element (pickText ({ "a", "PARAM", "x:y", "x.y" }), depth + 1, chainLeft - 1);

        while (depth == 0 && elementsLeft > 0 && chance (200) == false)
            element ("s", 1, 1);

        content (depth);
        out += chance (30) ? "</wrong>" : "</" + tag + ">";
    }

    void attribute (const std::string& name, bool mayBeLong)
    {
        --attributesLeft;
        const char quote = chance (3) ? '\'' : '"';
        out += " " + name + "=" + quote;

        // One long value at most, so that documents stay near the size bound.
        auto kind = random.nextInt (8);
        if ((! mayBeLong && (kind == 3 || kind == 4)) || (kind == 2 && ! trick (1)))
            kind = 0;

        switch (kind)
        {
            case 0:
                out += number();
                break;
            case 1:
                out += quote == '"' ? "'<a><a>'" : "\"<a><a>\"";
                break;
            case 2:
                out += pickText ({ "&x", "&#xD800;", "&#0;", "&#x110000;", "&#12" });
                break;
            case 3:
                out += std::string ((size_t) random.nextInt (3000), '7');
                break;
            case 4:
                out += std::string (1 << 16, 'v');
                for (size_t copies = 1 << 16, offset = 1 << 16; copies <= referenceCopiesLeft; offset += 5, copies += offset)
                    out += "&amp;";
                break;
            case 5:
                out += "&amp;&lt;&gt;&quot;&apos;&#65;&#x1F600;";
                break;
            default:
                out += "synth:bells";
                break;
        }

        out += quote;
    }

    void content (int depth)
    {
        switch (random.nextInt (8))
        {
            case 0:
                out += "<!-- <a><a></a> -->";
                break;
            case 1:
                out += "<![CDATA[<a><a>]]>";
                break;
            case 2:
                out += "<?pi <a> ?>";
                break;
            case 3:
                out += "text &amp; &lt;a&gt;";
                break;
            case 4:
                out += "<!--" + std::string ((size_t) (depth == 0 ? random.nextInt ((int) bounds.maxBytes) : 10), 'c') + "-->";
                break;
            case 5:
                out += trick (1) ? "&e;" : "";
                break;
            default:
                break;
        }
    }

    std::string number()
    {
        return pickText ({ "0", "1.0", "-5.5", "37.5", "nan", "inf", "-1e300", "1e30", "2.5e-7", "0.5000000000000000000000000000000000000000000000000000000000000001", "x" });
    }

    void damage()
    {
        for (int round = 1 + random.nextInt (3); round > 0 && ! out.empty(); --round)
        {
            const auto at = (size_t) random.nextInt ((int) out.size());

            switch (random.nextInt (3))
            {
                case 0:
                    out[at] = (char) (out[at] ^ (1 << random.nextInt (8)));
                    break;
                case 1:
                    out.resize (at);
                    break;
                default:
                    out.insert (at, pickText ({ "<a>", "</a>", "\"", "'", "&", "<!--", "]]>", "\xc3" }));
                    break;
            }
        }
    }

    juce::Random& random;
    std::vector<juce::String> parameterIds;
    const XmlBounds& bounds;
    std::string out;
    int elementsLeft = 0, attributesLeft = 0, tricksLeft = 0;
    size_t referenceCopiesLeft = 0;
};

namespace xmlFuzz
{
struct Shape
{
    int depth = 0, elements = 0, attributes = 0;
};

inline void measure (const juce::XmlElement& element, int level, Shape& shape)
{
    shape.depth = juce::jmax (shape.depth, level);
    ++shape.elements;
    shape.attributes += element.getNumAttributes();

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            measure (*child, level + 1, shape);
}

// Empty when the parser's reading of a text the scan accepted keeps the bounds; else what broke.
inline juce::String shapeBeyond (const juce::XmlElement& xml, const XmlBounds& bounds)
{
    Shape shape;
    measure (xml, 1, shape);

    if (shape.depth > bounds.maxDepth || shape.elements > bounds.maxElements || shape.attributes > bounds.maxAttributes)
        return "depth " + juce::String (shape.depth) + ", elements " + juce::String (shape.elements) + ", attributes " + juce::String (shape.attributes);

    return {};
}
} // namespace xmlFuzz
