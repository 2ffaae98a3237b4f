#include "engine/BoundedXml.h"

#include <expat.h>

#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

struct ExpatCallbacks
{
    static void XMLCALL start (void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<BoundedXmlReader*> (self)->handleStart (name, attributes);
    }

    static void XMLCALL end (void* self, const XML_Char*)
    {
        static_cast<BoundedXmlReader*> (self)->handleEnd();
    }

    static void XMLCALL doctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<BoundedXmlReader*> (self)->refuse();
    }
};

BoundedXmlReader::BoundedXmlReader (const XmlTextBounds& boundsToKeep) :
    bounds (boundsToKeep)
{
}

bool BoundedXmlReader::read (const char* text, size_t size)
{
    if (text == nullptr || size > bounds.maxBytes || size > (size_t) std::numeric_limits<int>::max())
        return false;

    // The encoding is UTF-8 whatever the text declares: a declaration cannot switch the parser to
    // another decoder.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype (&XML_ParserFree)> created (XML_ParserCreate ("UTF-8"), &XML_ParserFree);

    if (created == nullptr)
        return false;

    parser = created.get();
    XML_SetUserData (created.get(), this);
    XML_SetElementHandler (created.get(), ExpatCallbacks::start, ExpatCallbacks::end);
    XML_SetStartDoctypeDeclHandler (created.get(), ExpatCallbacks::doctype);

    // Expat still detects UTF-16 from the first bytes ("<\0", "\0<", a UTF-16 mark) whatever
    // encoding it was created with; a UTF-8 mark ends that detection. A text with a mark of its own
    // is parsed as it stands.
    static constexpr char utf8Mark[] = "\xef\xbb\xbf";
    const bool marked = size >= 3 && std::memcmp (text, utf8Mark, 3) == 0;

    if (! marked && XML_Parse (created.get(), utf8Mark, 3, XML_FALSE) != XML_STATUS_OK)
    {
        parser = nullptr;
        return false;
    }

    const auto status = XML_Parse (created.get(), text, (int) size, XML_TRUE);
    parser = nullptr;

    return status == XML_STATUS_OK && ! refused;
}

void BoundedXmlReader::endElement (int)
{
}

void BoundedXmlReader::refuse()
{
    refused = true;

    if (parser != nullptr)
        XML_StopParser (static_cast<XML_Parser> (parser), XML_FALSE);
}

void BoundedXmlReader::handleStart (const char* name, const char** attributes)
{
    // The parser may still report an element after it was told to stop.
    if (refused)
        return;

    if (++elements > bounds.maxElements || ++openDepth > bounds.maxDepth)
        return refuse();

    for (auto* a = attributes; *a != nullptr; a += 2)
        if (++attributeCount > bounds.maxAttributes || std::strlen (a[1]) > bounds.maxValueBytes)
            return refuse();

    startElement (openDepth, name, attributes);
}

void BoundedXmlReader::handleEnd()
{
    if (! refused)
        endElement (openDepth);

    --openDepth;
}
