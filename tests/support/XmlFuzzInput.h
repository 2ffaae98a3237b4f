/*
 * Builds random XML documents for the loaders' fuzz runs. Each call to document() clears the
 * output, sets budgets for elements, attributes and breaking markup, and then writes the parts in
 * order: an optional declaration, then an optional doctype, then the root with its nested chain
 * and sibling children, then trailing markup. Last, it may damage the whole text. The element,
 * attribute and content writers all append to the shared out string and draw down the shared
 * budgets. The constructor keeps references to the random source and the bounds, so both must
 * outlive the object.
 */
#pragma once

#include "engine/StateText.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Structured hostile XML for the loaders' fuzz runs: documents near every bound (depth, elements,
// attributes, value lengths, size) and beyond; markup (instructions, comments, CDATA, text,
// references) anywhere, also where it breaks the document; numbers a reader can overflow on; the
// kinds of damaged UTF-8 (overlong forms, surrogates, truncated sequences, code points past
// U+10FFFF, stray bytes); then damage byte by byte.
class XmlFuzzInput
{
public:
    XmlFuzzInput (juce::Random& randomToUse, std::vector<juce::String> parameterIdsToUse, const StateTextBounds& boundsToApproach) :
        random (randomToUse), parameterIds (std::move (parameterIdsToUse)), bounds (boundsToApproach)
    {
    }

    // Budgets are reset on every call, so one instance can make many documents. Damage is applied
    // after the text is complete, so it can land anywhere in it.
    std::string document()
    {
        out.clear();
        // The third choice lands within four of the bound: nextInt (9) - 4 gives -4 to +4. For
        // example, a bound of 500 gives 496 to 504. The next line does the same for attributes.
        elementsLeft = pick ({ 40, 200, bounds.maxElements + random.nextInt (9) - 4 });
        attributesLeft = pick ({ 100, 400, bounds.maxAttributes + random.nextInt (9) - 4 });
        // Only one document in three may carry a breaking piece of markup at all.
        tricksLeft = chance (3) ? 1 : 0;

        if (chance (2))
            out += pickText ({ "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" });

        if (trick (6))
            out += pickText ({ "<!DOCTYPE OrvoState>", "<!DOCTYPE OrvoState [<!ENTITY e \"<a><a></a></a>\">]>" });

        outsideMarkup();
        // The expected root name is used three times in four. Otherwise one of the near-miss names
        // is chosen.
        element (pick ({ 0, 0, 0, 1 }) == 0 ? "OrvoState" : pickText ({ "orvostate", "PLUGINSTATE", "a", "OrvoStat\xc3\xa9" }), 0, pickDepth());
        outsideMarkup();

        // Up to the size bound and just past it.
        if (chance (8))
            out += "<!--" + std::string ((size_t) random.nextInt ((int) bounds.maxBytes + 64), 'p') + "-->";

        if (chance (6))
            damageUtf8();

        if (chance (8))
            damage();

        return out;
    }

private:
    bool chance (int oneIn) { return random.nextInt (oneIn) == 0; }

    // At most one breaking piece of markup per document, so that the others can be accepted.
    bool trick (int oneIn)
    {
        // Returns false once the single allowance is spent, so later calls never add breaking
        // markup.
        if (tricksLeft == 0 || ! chance (oneIn))
            return false;

        --tricksLeft;
        return true;
    }

    // Each choice in the list is equally likely. pickText draws from its list the same way.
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
                // The range is maxDepth - 2 to maxDepth + 2, which straddles the bound.
                return bounds.maxDepth - 2 + random.nextInt (5);
            default:
                // The range is maxDepth to maxDepth + 199.
                return bounds.maxDepth + random.nextInt (200);
        }
    }

    // What a document may hold before and after its root.
    void outsideMarkup()
    {
        for (int n = random.nextInt (3); n > 0; --n)
            out += pickText ({ "<!-- <a> -->", "<?pi <a> ?>", "\r\n", " ", "<?a?>" });

        if (trick (20))
            out += pickText ({ "x", "&amp;", "<![CDATA[x]]>" });
    }

    // Markup between the children of an element: text after an instruction or a comment, CDATA,
    // references, and long runs of any of them.
    void content (int depth)
    {
        for (int n = random.nextInt (4); n > 0; --n)
        {
            switch (random.nextInt (10))
            {
                case 0:
                    out += "<!-- <a><a></a> -->";
                    break;
                case 1:
                    out += "<![CDATA[<a><a>]]>";
                    break;
                case 2:
                    out += pickText ({ "<?a?>x", "<?pi <a> ?> x", "<!-- -->x", "<?a?> " });
                    break;
                case 3:
                    out += pickText ({ "text &amp; &lt;a&gt;", "&#65;&#x1F600;", "&#9;&#10;&#13;" });
                    break;
                case 4:
                    // Only the root's content may carry a comment as long as the size bound;
                    // deeper levels get ten characters.
                    out += "<!--" + std::string ((size_t) (depth == 0 ? random.nextInt ((int) bounds.maxBytes) : 10), 'c') + "-->";
                    break;
                case 5:
                    // At the root, up to 19999 small pieces may run together. Below the root there
                    // is just one.
                    for (int r = depth == 0 ? random.nextInt (20000) : 1; r > 0; --r)
                        out += pickText ({ "<![CDATA[]]>", "<?a?>", "<!---->", "&amp;" });
                    break;
                case 6:
                    // This goes through trick, so at most one of these breaking references or
                    // sequences appears in a document.
                    out += trick (2) ? pickText ({ "&e;", "&#0;", "&#1;", "&#xD800;", "&#x110000;", "&#65534;", "]]>", "<!-- -- -->", "<?xml ?>" }) : "";
                    break;
                default:
                    break;
            }
        }
    }

    // Writes one element and, while chainLeft is above 1, one nested child, so the chain is
    // chainLeft elements deep. At the root it also writes the parameter entries and then sibling
    // "s" children until the element budget runs out. Each call spends one element from the
    // budget.
    void element (const std::string& tag, int depth, int chainLeft)
    {
        --elementsLeft;
        out += trick (40) ? "< " + tag : "<" + tag;

        if (depth == 0)
            rootAttributes();

        // The root sometimes takes the whole remaining attribute budget. Other elements take 0 to
        // 3.
        const auto attributeCount = depth == 0 && chance (4) ? attributesLeft : random.nextInt (4);

        const char* names[] { "id", "value", "x" };
        const auto first = random.nextInt (3);

        for (int i = 0; i < attributeCount; ++i)
            attribute (depth == 0 || i >= 3 ? "a" + std::to_string (i) : names[(first + i) % 3]);

        if (trick (30))
            out += pickText ({ " x=<a>", " <!-- -->", " <?a?>", " y=\"&x\" z=';\"><a><a>'", " a0=\"1\" a0=\"2\"" });

        // One child in three at depth 1 is self-closing, so it gets no content and no end tag.
        if (depth == 1 && chance (3))
        {
            out += "/>";
            return;
        }

        out += ">";
        content (depth);

        if (depth == 0)
        {
            // The product's own entries first, so that accepted documents change parameters.
            for (const auto& id : parameterIds)
            {
                if (chance (2))
                {
                    --elementsLeft;
                    out += "<PARAM id=\"" + id.toStdString() + "\" value=\"" + number() + "\"/>";
                    content (1);
                }
            }
        }

        if (chainLeft > 1)
            element (pickText ({ "a", "PARAM", "x:y", "x.y" }), depth + 1, chainLeft - 1);

        // Each pass has a 1 in 200 chance to stop early. Otherwise the loop runs until the element
        // budget, which includes the parameter entries, reaches zero.
        while (depth == 0 && elementsLeft > 0 && chance (200) == false)
        {
            element ("s", 1, 1);

            if (chance (20))
                content (1);
        }

        content (depth);
        // The wrong end tag goes through trick, so it is the document's one break when it is
        // chosen.
        out += trick (30) ? "</wrong>" : "</" + tag + ">";
    }

    void rootAttributes()
    {
        const char* names[] { "stateVersion", "morphCC", "currentPreset", "standaloneOutput" };

        for (const auto* name : names)
        {
            // Each of the four root attributes appears with a chance of one half.
            if (! chance (2))
                continue;

            --attributesLeft;
            out += std::string (" ") + name + "=\"";

            if (std::string (name) == "standaloneOutput")
                out += pickText ({ "synth:bells", "synth", "&#9;&#10;&#13;&lt;&amp;&quot;'&#x10FFFF;", "\xe2\x82\xac" }) + (chance (10) ? std::string ((size_t) maxOutputKeyLength - 2 + (size_t) random.nextInt (5), 'k') : "");
            else
                out += pickText ({ "2", "74", "200", "-5", "99999999999", "1e99999999999", "7.5", "x", "" });

            out += "\"";
        }
    }

    void attribute (const std::string& name)
    {
        --attributesLeft;
        // One attribute in three uses single quotes. Case 2 below writes the other kind of quote
        // inside the value, so the value stays well formed.
        const char quote = chance (3) ? '\'' : '"';
        out += " " + name + "=" + quote;

        switch (random.nextInt (7))
        {
            case 0:
            case 1:
                out += number();
                break;
            case 2:
                out += quote == '"' ? "'&lt;a>&lt;a>'" : "\"&lt;a>&lt;a>\"";
                out += trick (10) ? "<a>" : "";
                break;
            case 3:
                // When the trick is chosen the value is one byte past maxValueBytes. Otherwise it
                // is at the bound or up to two bytes under it.
                out += std::string (trick (4) ? bounds.maxValueBytes + 1 : bounds.maxValueBytes - (size_t) random.nextInt (3), '7');
                break;
            case 4:
                out += "&amp;&lt;&gt;&quot;&apos;&#65;&#x1F600;";
                break;
            case 5:
                out += "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
                break;
            default:
                out += "synth:bells";
                break;
        }

        out += quote;
    }

    std::string number()
    {
        // The list mixes ordinary numbers with non-finite values, exponents that overflow or
        // underflow, padded text, a signed form, a hex form and an empty value.
        return pickText ({ "0", "1.0", "-5.5", "37.5", "nan", "inf", "-1e300", "1e30", "2.5e-7", "0.50000000000000000000000000000000000000000000000000000000000001", "x", "1e99999999999", "1e4294967297", "1e-4294967290", "-1e400", " 7 ", "+5", "0x10", "" });
    }

    // One damaged UTF-8 sequence in place of a byte, or before it.
    void damageUtf8()
    {
        // The loop runs one or two rounds and stops if the text is empty. Each round either
        // replaces one byte with the sequence or inserts the sequence before that byte, with equal
        // chances.
        for (int round = 1 + random.nextInt (2); round > 0 && ! out.empty(); --round)
        {
            const auto at = (size_t) random.nextInt ((int) out.size());
            const auto broken = pickText ({
                "\xc0\xbc", "\xc0\xbe", "\xc0\xa6", "\xc0\xa2", "\xc1\xa2", "\xe0\x80\xbc", "\xf0\x80\x80\xbc", // overlong < > & " b
                "\xed\xa0\x80",
                "\xed\xbf\xbf",
                "\xed\xa0\xbd\xed\xb8\x80", // surrogates, a CESU-8 pair
                "\xe2\x82",
                "\xf0\x9f\x98",
                "\xc3", // truncated
                "\xf4\x90\x80\x80",
                "\xf7\xbf\xbf\xbf",
                "\xf8\x88\x80\x80\x80", // past U+10FFFF
                "\x80",
                "\xbf",
                "\xfe",
                "\xff",
                "\xef\xbf\xbe" // stray bytes, U+FFFE
            });

            if (chance (2))
                out.replace (at, 1, broken);
            else
                out.insert (at, broken);
        }
    }

    void damage()
    {
        // The loop runs one to three rounds. A round may flip one bit, cut the text at a random
        // point, insert a markup fragment or insert a NUL byte. The loop stops once a cut leaves
        // the text empty.
        for (int round = 1 + random.nextInt (3); round > 0 && ! out.empty(); --round)
        {
            const auto at = (size_t) random.nextInt ((int) out.size());

            switch (random.nextInt (4))
            {
                case 0:
                    out[at] = (char) (out[at] ^ (1 << random.nextInt (8)));
                    break;
                case 1:
                    out.resize (at);
                    break;
                case 2:
                    out.insert (at, pickText ({ "<a>", "</a>", "\"", "'", "&", "<!--", "]]>", "<?a?>x" }));
                    break;
                default:
                    out.insert (at, 1, '\0');
                    break;
            }
        }
    }

    // The random source and the bounds are held by reference, so the caller's objects are used as
    // they change.
    juce::Random& random;
    std::vector<juce::String> parameterIds;
    const StateTextBounds& bounds;
    std::string out;
    // Budgets for the current document. They are reset at the start of each document() call.
    int elementsLeft = 0, attributesLeft = 0, tricksLeft = 0;
};
