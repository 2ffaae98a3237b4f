#pragma once

#include <cstddef>

// The reading of XML text from outside (plug-in states, preset files, the standalone program's
// settings) with Expat, a parser made for hostile documents: it does not recurse, refuses
// malformed, overlong and surrogate UTF-8 and any character XML 1.0 cannot carry. The bounds are
// kept in its callbacks, which stop the parser at the first breach; a document type is refused,
// since its entities can expand without end. Each format reads its elements in a reader of its
// own on top. Safe on any thread.

struct XmlTextBounds
{
    size_t maxBytes;
    int maxDepth;
    int maxElements; // in the whole document
    int maxAttributes; // in the whole document
    size_t maxValueBytes; // of any attribute value, as UTF-8
};

class BoundedXmlReader
{
public:
    explicit BoundedXmlReader (const XmlTextBounds& boundsToKeep);
    virtual ~BoundedXmlReader() = default;

    // Reads UTF-8 text (no terminating zero needed; the encoding the text declares is ignored);
    // false when it is not well-formed XML, declares a document type, leaves the bounds, or the
    // format's reader refused it. Reads once.
    bool read (const char* text, size_t size);

protected:
    // Each element within the bounds, the root at depth 1; attributes as name, value pairs up to
    // a null, UTF-8. Character data, comments and processing instructions are not reported.
    virtual void startElement (int depth, const char* name, const char** attributes) = 0;
    virtual void endElement (int depth);

    // Stops the reading: the document is refused.
    void refuse();
    bool isRefused() const noexcept { return refused; }

private:
    friend struct ExpatCallbacks;
    void handleStart (const char* name, const char** attributes);
    void handleEnd();

    const XmlTextBounds& bounds;
    void* parser = nullptr;
    int openDepth = 0, elements = 0, attributeCount = 0;
    bool refused = false;
};
