#include "engine/XmlBounds.h"

#include <cstring>
#include <string_view>

namespace
{
bool isSpace (char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// Wider than the parser's names (any byte of a multi-byte character counts): where the parser
// ends a name earlier it then fails on the character it stopped at.
bool isNameByte (char c)
{
    const auto b = (unsigned char) c;
    return b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
           || b == '_' || b == '-' || b == ':' || b == '.';
}

int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

class Scan
{
public:
    Scan (std::string_view textToScan, const XmlBounds& boundsToKeep) :
        text (textToScan), bounds (boundsToKeep) {}

    bool run()
    {
        if (! skipProlog())
            return false;

        int depth = 0;

        for (;;)
        {
            // At the '<' of a start tag whose name follows right away.
            if (++elements > bounds.maxElements || depth >= bounds.maxDepth)
                return false;

            ++pos;
            skipName();

            bool opened = false;

            if (! readAttributes (opened))
                return false;

            if (opened)
                ++depth;

            if (depth == 0)
                return true;

            // The content up to the next child's start tag, or to the root's end.
            for (;;)
            {
                if (pos >= text.size())
                    return false;

                const auto c = text[pos];

                if (c == '&')
                {
                    if (! skipReference())
                        return false;

                    continue;
                }

                if (c != '<')
                {
                    ++pos;
                    continue;
                }

                if (startsWith ("</"))
                {
                    // The parser takes any text up to the next '>' as the end of the open element.
                    if (! skipPast (">", 2))
                        return false;

                    if (--depth == 0)
                        return true; // what follows the root is never parsed

                    continue;
                }

                if (startsWith ("<!--") || startsWith ("<![CDATA[") || startsWith ("<?"))
                {
                    if (! skipMarkup())
                        return false;

                    continue;
                }

                if (pos + 1 < text.size() && isNameByte (text[pos + 1]))
                    break;

                return false;
            }
        }
    }

private:
    bool startsWith (std::string_view prefix) const
    {
        return text.substr (pos, prefix.size()) == prefix;
    }

    // Moves past the first terminator found from offset 'from' of the current position, as the
    // parser's searches do.
    bool skipPast (std::string_view terminator, size_t from)
    {
        const auto found = text.find (terminator, pos + from);

        if (found == std::string_view::npos)
            return false;

        pos = found + terminator.size();
        return true;
    }

    // A comment, a processing instruction or (in content) a CDATA section.
    bool skipMarkup()
    {
        if (startsWith ("<!--"))
            return skipPast ("-->", 4);

        if (startsWith ("<?"))
            return skipPast ("?>", 2);

        return skipPast ("]]>", 9);
    }

    void skipSpace()
    {
        while (pos < text.size() && isSpace (text[pos]))
            ++pos;
    }

    void skipName()
    {
        while (pos < text.size() && isNameByte (text[pos]))
            ++pos;
    }

    bool skipProlog()
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--") || startsWith ("<?"))
            {
                if (! skipMarkup())
                    return false;

                continue;
            }

            return pos + 1 < text.size() && text[pos] == '<' && isNameByte (text[pos + 1]);
        }
    }

    // Sets opened when the tag ends in '>' rather than "/>".
    bool readAttributes (bool& opened)
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("/>"))
            {
                pos += 2;
                return true;
            }

            if (startsWith (">"))
            {
                ++pos;
                opened = true;
                return true;
            }

            if (pos >= text.size() || ! isNameByte (text[pos]))
                return false;

            // The value tree decodes such a value into a block of whatever size its text names.
            if (startsWith ("base64:"))
                return false;

            skipName();
            skipSpace();

            if (! startsWith ("="))
                return false;

            ++pos;
            skipSpace();

            if (! (startsWith ("\"") || startsWith ("'")))
                return false;

            if (++attributes > bounds.maxAttributes || ! skipValue())
                return false;
        }
    }

    bool skipValue()
    {
        const auto quote = text[pos++];
        const auto start = pos;

        for (;;)
        {
            if (pos >= text.size())
                return false;

            const auto c = text[pos];

            if (c == quote)
            {
                ++pos;
                return true;
            }

            if (c == '&')
            {
                // The parser copies the value read so far for each reference; its source text is
                // at least as long.
                referenceCopies += pos - start;

                if (referenceCopies > bounds.maxReferenceCopies || ! skipReference())
                    return false;

                continue;
            }

            ++pos;
        }
    }

    // A reference that the parser reads exactly as written: any other '&' makes it search for the
    // next ';' anywhere in the text, past quotes and tags.
    bool skipReference()
    {
        ++pos;

        for (const std::string_view name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (text.size() - pos >= name.size() && equalsIgnoringCase (text.substr (pos, name.size()), name))
            {
                pos += name.size();
                return true;
            }
        }

        if (! startsWith ("#"))
            return false;

        ++pos;
        const bool hex = startsWith ("x") || startsWith ("X");
        const int base = hex ? 16 : 10;
        const int maxDigits = hex ? 8 : 12;

        if (hex)
            ++pos;

        long long code = 0;
        int digits = 0;

        for (; pos < text.size() && text[pos] != ';'; ++pos, ++digits)
        {
            const auto digit = hexValue (text[pos]);

            if (digit < 0 || digit >= base || digits == maxDigits)
                return false;

            code = code * base + digit;
        }

        if (pos >= text.size() || digits == 0)
            return false;

        ++pos;

        // A zero, a surrogate or a value beyond Unicode would become malformed text in the value.
        return code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
    }

    static bool equalsIgnoringCase (std::string_view a, std::string_view b)
    {
        for (size_t i = 0; i < a.size(); ++i)
        {
            const auto lower = (a[i] >= 'A' && a[i] <= 'Z') ? (char) (a[i] - 'A' + 'a') : a[i];

            if (lower != b[i])
                return false;
        }

        return true;
    }

    std::string_view text;
    const XmlBounds& bounds;
    size_t pos = 0;
    int elements = 0;
    int attributes = 0;
    size_t referenceCopies = 0;
};
} // namespace

bool isWithinXmlBounds (const char* text, size_t size, const XmlBounds& bounds)
{
    if (text == nullptr || size > bounds.maxBytes)
        return false;

    // The parser ends at the first zero byte.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, size)))
        size = (size_t) (zero - text);

    return Scan ({ text, size }, bounds).run();
}
