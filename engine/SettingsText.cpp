/*
 * Reads and writes the flat PROPERTIES/VALUE settings text. A bounded streaming reader collects
 * each VALUE's name, together with either its val attribute or the single-line XML of its first
 * child element, into a string map. Writing goes the other way: a value goes back in as a child
 * element when its key is listed and the value parses as XML, and as a val attribute otherwise.
 * readElementValue reuses the same reader by wrapping a lone value in a one-entry document.
 */
#include "engine/SettingsText.h"

#include "engine/StateText.h"

#include <cstring>
#include <map>
#include <vector>

namespace
{
class SettingsTextReader : public BoundedXmlReader
{
public:
    SettingsTextReader (juce::StringPairArray& valuesToFill, std::map<juce::String, std::unique_ptr<juce::XmlElement>>* elementsToKeep) :
        BoundedXmlReader (settingsTextBounds), values (valuesToFill), elements (elementsToKeep)
    {
    }

private:
    void startElement (int depth, const char* name, const char** attributes) override
    {
        if (depth == 1)
        {
            if (std::strcmp (name, "PROPERTIES") != 0)
                refuse();

            return;
        }

        if (depth == 2)
        {
            key = {};
            // Only VALUE entries are read; any other element at this depth, and everything under
            // it, is ignored because inValue stays false.
            inValue = std::strcmp (name, "VALUE") == 0;

            if (! inValue)
                return;

            for (auto* a = attributes; *a != nullptr; a += 2)
            {
                if (std::strcmp (a[0], "name") == 0)
                    key = juce::String::fromUTF8 (a[1]);
                else if (std::strcmp (a[0], "val") == 0)
                    text = juce::String::fromUTF8 (a[1]);
            }

            if (key.isNotEmpty())
                values.set (key, juce::String());

            return;
        }

        if (! inValue || key.isEmpty())
            return;

        // Only the first child element of a value is its value, as the framework reads it.
        if (depth == 3 && element != nullptr)
            return;

        // When nothing is open, a deeper element sits under an ignored second child, so it is
        // skipped as well.
        if (depth > 3 && open.empty())
            return;

        auto child = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        for (auto* a = attributes; *a != nullptr; a += 2)
            child->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]));

        auto* added = child.get();

        if (depth == 3)
            element = std::move (child);
        else
            open.back()->addChildElement (child.release());

        // While an element at depth d is open, the stack holds d - 2 entries, which endElement
        // relies on.
        open.push_back (added);
    }

    void endElement (int depth) override
    {
        // Pops only what was pushed: a skipped element never matches the stack size, so it leaves
        // the stack alone.
        if (depth >= 3 && ! open.empty() && (int) open.size() == depth - 2)
            open.pop_back();

        if (depth != 2 || ! inValue)
            return;

        if (key.isNotEmpty())
        {
            // A child element is stored as its single-line XML without header; without one, the
            // val attribute is stored, or an empty string when it is absent.
            values.set (key, element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : text);

            if (elements != nullptr)
                (*elements)[key] = std::move (element);
        }

        // Cleared so that the next VALUE starts with no key, text or element from this one.
        key = {};
        text = {};
        element.reset();
        open.clear();
        inValue = false;
    }

    juce::StringPairArray& values;
    std::map<juce::String, std::unique_ptr<juce::XmlElement>>* elements;
    juce::String key, text;
    bool inValue = false;
    std::unique_ptr<juce::XmlElement> element;
    std::vector<juce::XmlElement*> open;
};

// The element of a value the program set as XML, read by the bounded reader; null when it is none.
std::unique_ptr<juce::XmlElement> readElementValue (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return {};

    juce::StringPairArray values;
    std::map<juce::String, std::unique_ptr<juce::XmlElement>> elements;
    // Wrapped so that the reader sees a whole document; the key "v" then picks out the value's
    // element.
    const auto text = "<PROPERTIES><VALUE name=\"v\">" + value + "</VALUE></PROPERTIES>";

    if (! SettingsTextReader (values, &elements).read (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return {};

    return std::move (elements["v"]);
}
} // namespace

bool readSettingsText (const void* text, size_t size, juce::StringPairArray& values)
{
    juce::StringPairArray read;

    // Reads into a copy, so values stays unchanged when the reader refuses the text.
    if (! SettingsTextReader (read, nullptr).read (static_cast<const char*> (text), size))
        return false;

    values = read;
    return true;
}

juce::String createSettingsText (const juce::StringPairArray& values, const juce::StringArray& elementKeys)
{
    juce::XmlElement document ("PROPERTIES");

    for (int i = 0; i < values.size(); ++i)
    {
        // The key is filtered before the elementKeys lookup, so only a filtered key can match the
        // list.
        const auto key = withXmlCharactersOnly (values.getAllKeys()[i]);
        const auto& value = values.getAllValues()[i];
        auto* entry = document.createNewChildElement ("VALUE");
        entry->setAttribute ("name", key);

        // A listed key whose value does not parse as an element falls back to a val attribute.
        if (auto element = elementKeys.contains (key) ? readElementValue (value) : nullptr)
            entry->addChildElement (element.release());
        else
            entry->setAttribute ("val", withXmlCharactersOnly (value));
    }

    return document.toString();
}
