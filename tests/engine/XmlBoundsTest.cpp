/*
 * Tests isWithinXmlBounds, a scan run before parsing, against juce::parseXML. Text the parser
 * skips or reads as text must pass without its inner tags counting. Constructs that let the parser
 * nest deeper than a plain scan sees must be refused. Each limit must admit a text exactly at it
 * and refuse one more.
 */
#include "engine/XmlBounds.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
// The cases below sit each limit at its edge: 1000 bytes, depth 3, six elements, four attributes
// and 100 bytes copied by references.
constexpr XmlBounds small { 1000, 3, 6, 4, 100 };

bool scan (const std::string& text, const XmlBounds& bounds = small)
{
    return isWithinXmlBounds (text.data(), text.size(), bounds);
}

// Counts element levels and skips text children, so a lone root has depth 1.
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = juce::jmax (deepest, depthOf (*child));

    return deepest + 1;
}
} // namespace

// Markup that the parser skips or reads as text: none of the tags inside it may count, or the
// product's own files with a comment would be refused.
TEST (XmlBounds, AcceptsWhatTheParserSkipsOrReadsAsText)
{
    using namespace std::string_literals;

    const std::string texts[] = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        "\r\n\r\n<r a=\"1\">\r\n  <p id=\"x\" value=\"2\"/>\r\n</r>\r\n",
        "<!-- <a><a><a><a> --><r><!-- <a><a><a> --></r>",
        "<?pi <a><a><a><a> ?><r><?pi <a><a><a> ?></r>",
        "<r><![CDATA[<a><a><a><a><a>]]></r>",
        R"(<r a="<a><a><a><a>" b='"<a><a>"' c="'<a>'"/>)",
        R"(<r a="&amp;&QUOT;&apos;&#x10FFFF;">&lt;a&GT;&#60;a&#62;&#65;</r>)",
        "<r></r> trailing text and <a><a><a><a> that the parser never reads",
        "\t\n <r\n\ta = \"1\"\n/>",
        "<r><a></a><a/></r>\0<a><a><a><a><a>"s,
        "<r><a>text</wrong-name-ignored-by-the-parser></r>",
    };

    // The text with an embedded NUL uses the s suffix, so its size keeps the tags after the NUL,
    // and the scan is given them yet must not count them.
    for (const auto& s : texts)
    {
        EXPECT_TRUE (scan (s)) << s;
        // Each of these texts must also parse to a non-null element.
        EXPECT_NE (juce::parseXML (juce::String::fromUTF8 (s.data(), (int) s.size())), nullptr) << s;
    }
}

// Ways to make the parser nest deeper than a scan that does not read as it does would see. Where
// the parser reads the text, it is indeed deeper than the bound.
TEST (XmlBounds, RefusesNestingHiddenFromASimplerScan)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool parsesDeeper;
    };

    const Case cases[] = {
        { "unknown reference skipping to the next ';' past a quote",
          R"(<r a="&x" b=';"><c><c><c><c></c></c></c></c></r>'/>)",
          true },
        { "entity of the document type holding elements",
          R"(<!DOCTYPE r [<!ENTITY e "<c><c><c><c></c></c></c></c>">]><r>&e;</r>)",
          true },
        { "entity referring to itself", R"(<!DOCTYPE r [<!ENTITY e "<c>&e;</c>">]><r>&e;</r>)", false },
        { "unquoted value ending the tag", R"(<r><c x=<c><c><c></c></c></c></c></r>)", true },
        { "comment inside a tag", R"(<r <!-- > --> ><c><c><c></c></c></c></r>)", false },
        { "gap after '<'", "< r><c><c><c></c></c></c></r>", true },
        { "reference to a surrogate", R"(<r a="&#xD800;"/>)", false },
        { "reference to nothing", R"(<r a="&#0;"/>)", false },
        { "reference beyond Unicode", R"(<r a="&#x110000;"/>)", false },
        { "unterminated reference", R"(<r a="&#65"/>)", false },
        { "unclosed root", "<r><c>", false },
        { "binary value of any size", R"(<r><c base64:value="2000000000.x"/></r>)", false },
        { "unterminated comment", "<r><!-- </r>", false },
    };

    for (const auto& c : cases)
    {
        // Every case is refused, including ones the parser rejects or reads shallowly. Only those
        // marked parsesDeeper are parsed, to confirm the depth exceeds 3.
        EXPECT_FALSE (scan (c.text)) << c.name;

        if (c.parsesDeeper)
        {
            const auto xml = juce::parseXML (juce::String (c.text));
            ASSERT_NE (xml, nullptr) << c.name;
            EXPECT_GT (depthOf (*xml), small.maxDepth) << c.name;
        }
    }
}

TEST (XmlBounds, EachBoundHoldsAtItsLimitAndRefusesOneMore)
{
    struct Case
    {
        const char* name;
        std::string atLimit, beyond;
    };

    // Builds one attribute whose value is plain 'v' bytes followed by references, the shape that
    // exercises the reference-copy limit.
    const auto value = [] (int plain, int references)
    {
        std::string s (plain, 'v');
        for (int i = 0; i < references; ++i)
            s += "&lt;";
        return "<r a=\"" + s + "\"/>";
    };

    // For the bytes case, 3 bytes of opening tag, 993 of text and 4 of closing tag make exactly
    // 1000.
    const Case cases[] = {
        { "depth", "<r><a><a/></a></r>", "<r><a><a><a/></a></a></r>" },
        { "elements", "<r><a/><a/><a/><a/><a/></r>", "<r><a/><a/><a/><a/><a/><a/></r>" },
        { "attributes", R"(<r a="" b=""><c d="" e=''/></r>)", R"(<r a="" b=""><c d="" e='' f=""/></r>)" },
        // References at offsets 50 and 54 copy 104 bytes; at 48 and 52, 100.
        { "reference copies", value (48, 2), value (50, 2) },
        { "bytes", "<r>" + std::string (993, 'x') + "</r>", "<r>" + std::string (994, 'x') + "</r>" },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (scan (c.atLimit)) << c.name;
        EXPECT_FALSE (scan (c.beyond)) << c.name;
    }
}
