/*
 * Turns an outside state's XML text into the parameters' state tree in one pass: expat reports
 * each element to StateTextReader, which checks the bounds and copies the root's known properties
 * and the first PARAM entry of each known parameter straight into its tree. Any breach sets
 * refused and stops the parser, so read returns an invalid tree rather than a partial one. Numbers
 * go through readNumberText, built on std::from_chars, with the integer and clamping rules on top.
 */
#include "engine/StateText.h"

#include <expat.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace
{
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

bool isXmlSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The decimal exponent of the leading digit of a number text that std::from_chars found beyond
// double's range: above zero it overflowed, below it underflowed. Saturates, so no length of
// digits or exponent can overflow it.
long long leadingExponent (std::string_view text)
{
    // Both counts stop at a billion in size, so their sum stays far inside long long.
    constexpr long long limit = 1'000'000'000;
    size_t i = 0;

    if (i < text.size() && text[i] == '-')
        ++i;

    while (i < text.size() && text[i] == '0')
        ++i;

    // lead counts the integer digits after leading zeros, 3 for "123e5"; with none it drops by one
    // per zero after the point, -3 for "0.0001". Added to the exponent, "1e400" gives 401 and
    // "0.0001e-400" gives -403; only the sign is used, and beyond double's range the sum is far
    // from zero.
    long long lead = 0;

    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        lead = std::min (lead + 1, limit);

    if (i < text.size() && text[i] == '.')
    {
        ++i;

        if (lead == 0)
            for (; i < text.size() && text[i] == '0'; ++i)
                lead = std::max (lead - 1, -limit);

        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
    }

    long long exponent = 0;

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';

        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;

        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min (exponent * 10 + (text[i] - '0'), limit);

        exponent = negative ? -exponent : exponent;
    }

    return lead + exponent;
}

struct Number
{
    double value;
    bool beyondDouble;
};

// A number as the framework writes it (plain or with an exponent, "inf"), read exactly and without
// regard to the locale; XML white space around it is allowed. A number beyond double's range is
// infinite or zero. Nothing for NaN or anything that is not one number.
std::optional<Number> readNumberText (std::string_view text)
{
    while (! text.empty() && isXmlSpace (text.front()))
        text.remove_prefix (1);

    while (! text.empty() && isXmlSpace (text.back()))
        text.remove_suffix (1);

    // std::from_chars takes no leading plus, so one is dropped, "+5" becoming "5"; "+-5" keeps its
    // plus and is refused.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text.remove_prefix (1);

    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value, std::chars_format::general);

    // Trailing text such as "5x", or two numbers as in "1 2", leaves end short of the text's end;
    // an empty text is an invalid argument.
    if (end != text.data() + text.size() || error == std::errc::invalid_argument)
        return std::nullopt;

    if (error == std::errc::result_out_of_range)
    {
        // std::from_chars leaves value untouched on this error, so the sign is taken from the
        // text.
        const auto sign = text[0] == '-' ? -1.0 : 1.0;
        return Number { leadingExponent (text) > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0, true };
    }

    // std::from_chars accepts "nan", refused here, while "inf" and "-inf" pass.
    if (std::isnan (value))
        return std::nullopt;

    return Number { value, false };
}

std::optional<double> readNumber (std::string_view text)
{
    if (const auto number = readNumberText (text))
        return number->value;

    return std::nullopt;
}

// Nothing for a number that is no integer of int's range, also one too small to hold.
std::optional<int> readInteger (std::string_view text)
{
    const auto number = readNumberText (text);

    if (! number || number->beyondDouble)
        return std::nullopt;

    const auto value = number->value;

    // "3.5" fails the trunc test and "2147483648" exceeds int's maximum; "-0" passes as 0.
    if (std::trunc (value) != value || value < (double) std::numeric_limits<int>::min() || value > (double) std::numeric_limits<int>::max())
        return std::nullopt;

    return (int) value;
}

class StateTextReader
{
public:
    StateTextReader (const StateTextBounds& boundsToKeep, const juce::AudioProcessorValueTreeState& parametersToRead, RootTagMatch matchToUse) :
        bounds (boundsToKeep), parameters (parametersToRead), match (matchToUse), tree (parametersToRead.state.getType())
    {
    }

    juce::ValueTree read (const char* text, size_t size)
    {
        // The test against int's maximum is needed because XML_Parse takes the length as an int.
        if (text == nullptr || size > bounds.maxBytes || size > (size_t) std::numeric_limits<int>::max())
            return {};

        // The encoding is UTF-8 whatever the text declares: a declaration cannot switch the parser
        // to another decoder.
        const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype (&XML_ParserFree)> created (XML_ParserCreate ("UTF-8"), &XML_ParserFree);

        if (created == nullptr)
            return {};

        parser = created.get();
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);

        // Expat still detects UTF-16 from the first bytes ("<\0", "\0<", a UTF-16 mark) whatever
        // encoding it was created with; a UTF-8 mark ends that detection. A text with a mark of its
        // own is parsed as it stands.
        static constexpr char utf8Mark[] = "\xef\xbb\xbf";
        const bool marked = size >= 3 && std::memcmp (text, utf8Mark, 3) == 0;

        // Fed as a non-final chunk, the mark only primes the decoder; the text follows as the
        // final chunk.
        if (! marked && XML_Parse (parser, utf8Mark, 3, XML_FALSE) != XML_STATUS_OK)
        {
            parser = nullptr;
            return {};
        }

        const auto status = XML_Parse (parser, text, (int) size, XML_TRUE);
        parser = nullptr;

        // XML_StopParser in a callback makes XML_Parse return an error; refused is tested as well,
        // so a breach never yields a tree.
        if (status != XML_STATUS_OK || refused)
            return {};

        return tree;
    }

private:
    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    // Entities declared in a document type can expand without end; the product writes none.
    static void XMLCALL startDoctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<StateTextReader*> (self)->refuse();
    }

    static void XMLCALL startElement (void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<StateTextReader*> (self)->start (name, attributes);
    }

    static void XMLCALL endElement (void* self, const XML_Char*)
    {
        // depth counts the open elements; start increments it, so the root is at 1 and its
        // children at 2.
        --static_cast<StateTextReader*> (self)->depth;
    }

    void start (const char* name, const char** attributes)
    {
        // The parser may still report an element after it was told to stop.
        if (refused)
            return;

        // elements and attributeCount are totals over the whole document; depth is the current
        // nesting.
        if (++elements > bounds.maxElements || ++depth > bounds.maxDepth)
            return refuse();

        // Attributes come as name, value pairs ending in a null name; every value is measured,
        // also on elements that are otherwise skipped.
        for (auto* a = attributes; *a != nullptr; a += 2)
            if (++attributeCount > bounds.maxAttributes || std::strlen (a[1]) > bounds.maxValueBytes)
                return refuse();

        // Only the root and its PARAM children are read; deeper elements and other children count
        // toward the bounds and are otherwise skipped.
        if (depth == 1)
            readRoot (name, attributes);
        else if (depth == 2 && std::strcmp (name, "PARAM") == 0)
            readEntry (attributes);
    }

    void readRoot (const char* name, const char** attributes)
    {
        const auto tag = juce::String::fromUTF8 (name);
        const auto type = tree.getType().toString();

        // exact compares the tag with the tree type as written; ignoringCase also accepts, say, an
        // all-lowercase tag.
        if (match == RootTagMatch::exact ? tag != type : ! tag.equalsIgnoreCase (type))
            return refuse();

        for (auto* a = attributes; *a != nullptr && ! refused; a += 2)
        {
            const std::string_view property (a[0]);
            const std::string_view value (a[1]);

            if (property == "standaloneOutput")
            {
                const auto key = juce::String::fromUTF8 (value.data(), (int) value.size());

                if (key.length() > maxOutputKeyLength)
                    return refuse();

                tree.setProperty ("standaloneOutput", key, nullptr);
            }
            else if (property == "morphCC" || property == "currentPreset" || property == "stateVersion")
            {
                // Over-long number text fails the whole read, where a merely unreadable number
                // only falls back below.
                if (value.size() > maxNumberBytes)
                    return refuse();

                const auto number = readInteger (value);
                const juce::Identifier id (a[0]);

                // morphCC "200" or "x" becomes -1; currentPreset "x" becomes -1 but "42" is kept;
                // a stateVersion that is no integer is left unset.
                if (property == "morphCC")
                    tree.setProperty (id, number && *number >= 0 && *number <= 127 ? *number : -1, nullptr);
                else if (property == "currentPreset")
                    tree.setProperty (id, number ? *number : -1, nullptr);
                else if (number)
                    tree.setProperty (id, *number, nullptr);
            }
        }
    }

    void readEntry (const char** attributes)
    {
        const char* id = nullptr;
        const char* value = nullptr;

        for (auto* a = attributes; *a != nullptr; a += 2)
        {
            if (std::strcmp (a[0], "id") == 0)
                id = a[1];
            else if (std::strcmp (a[0], "value") == 0)
                value = a[1];
        }

        // The length is tested before the id, so an over-long value fails the read even in an
        // entry without an id or for an unknown parameter.
        if (value != nullptr && std::strlen (value) > maxNumberBytes)
            return refuse();

        if (id == nullptr)
            return;

        const auto parameterId = juce::String::fromUTF8 (id);
        // Ids that none of the tree's parameters have are skipped.
        auto* parameter = parameters.getParameter (parameterId);

        // The framework reads the first entry of an id.
        if (parameter == nullptr || tree.getChildWithProperty (idProperty, parameterId).isValid())
            return;

        juce::ValueTree entry (parameterType);
        entry.setProperty (idProperty, parameterId, nullptr);

        if (const auto number = value != nullptr ? readNumber (value) : std::nullopt)
        {
            const auto& range = parameter->getNormalisableRange();
            // For a range 0 to 1, "5" becomes 1 and "-inf" 0; a value beyond double's range
            // arrives as an infinity or zero and is clamped the same way.
            entry.setProperty (valueProperty, juce::jlimit ((double) range.start, (double) range.end, *number), nullptr);
        }

        // An entry whose value is missing or unreadable is still appended, with its id only.
        tree.appendChild (entry, nullptr);
    }

    const StateTextBounds& bounds;
    const juce::AudioProcessorValueTreeState& parameters;
    const RootTagMatch match;
    juce::ValueTree tree;
    XML_Parser parser = nullptr;
    int depth = 0, elements = 0, attributeCount = 0;
    bool refused = false;
};

bool isXmlCharacter (juce::juce_wchar c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
}
} // namespace

juce::ValueTree readStateText (const void* text, size_t size, const StateTextBounds& bounds, const juce::AudioProcessorValueTreeState& parameters, RootTagMatch match)
{
    return StateTextReader (bounds, parameters, match).read (static_cast<const char*> (text), size);
}

juce::String withXmlCharactersOnly (const juce::String& text)
{
    // Scans first and returns the text itself when every character is allowed, so the common case
    // builds no new string.
    for (auto c : text)
    {
        if (! isXmlCharacter (c))
        {
            juce::String kept;
            kept.preallocateBytes (text.getNumBytesAsUTF8());

            for (auto k : text)
                if (isXmlCharacter (k))
                    kept += juce::String::charToString (k);

            return kept;
        }
    }

    return text;
}
