#include "editor/PresetFiles.h"

#include "editor/GuardedFiles.h"
#include "engine/SavedState.h"
#include "services/DesktopServices.h"

namespace
{
// The file's text as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 with a byte-order mark
// (either order) is decoded. False for UTF-16 with an unpaired surrogate or an odd number of bytes,
// which is no text at all.
bool decodeText (const juce::MemoryBlock& bytes, juce::MemoryBlock& utf8)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        utf8.append (data + 3, size - 3);
        return true;
    }

    const bool bigEndian = size >= 2 && juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data);

    if (! bigEndian && ! (size >= 2 && juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
    {
        utf8.append (data, size);
        return true;
    }

    if (size % 2 != 0)
        return false;

    const auto unitAt = [&] (size_t i)
    { return (juce::uint32) (bigEndian ? juce::ByteOrder::bigEndianShort (data + i) : juce::ByteOrder::littleEndianShort (data + i)); };

    juce::MemoryOutputStream out (utf8, false);

    for (size_t i = 2; i + 1 < size; i += 2)
    {
        auto code = unitAt (i);

        if (code >= 0xdc00 && code <= 0xdfff)
            return false;

        if (code >= 0xd800 && code <= 0xdbff)
        {
            const auto low = i + 3 < size ? unitAt (i + 2) : 0;

            if (low < 0xdc00 || low > 0xdfff)
                return false;

            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        }

        out.appendUTF8Char ((juce::juce_wchar) code);
    }

    return true;
}
} // namespace

juce::String createPresetText (juce::AudioProcessorValueTreeState& parameters)
{
    auto copy = parameters.copyState();
    copy.setProperty ("stateVersion", 2, nullptr);

    const auto xml = copy.createXml();

    if (xml == nullptr)
        return {};

    // The default format already ends lines with CR LF; bare line feeds are made CR LF too.
    return xml->toString().replace ("\r\n", "\n").replace ("\n", "\r\n");
}

bool writePresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file)
{
    const auto text = createPresetText (parameters);

    if (text.isEmpty() || file == juce::File())
        return false;

    const auto* utf8 = text.toRawUTF8();
    return replaceFileWithBytes (file, utf8, text.getNumBytesAsUTF8());
}

void savePresetOrWarn (juce::AudioProcessorValueTreeState& parameters, const juce::File& file)
{
    if (writePresetFile (parameters, file))
        return;

    getDesktopServices().showMessageBox (makeOkOptions (juce::MessageBoxIconType::WarningIcon,
                                                        "Save Orvo preset",
                                                        "The preset could not be saved to " + file.getFullPathName() + "."),
                                         nullptr);
}

bool loadPresetBytes (juce::AudioProcessorValueTreeState& parameters, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock text;

    if (bytes.getSize() > (size_t) maxPresetFileBytes || ! decodeText (bytes, text))
        return false;

    // The tree keeps its own type whatever the case of the file's tag, so that a plug-in state
    // saved afterwards still loads.
    const auto tree = readStateText (text.getData(), text.getSize(), presetTextBounds, parameters, RootTagMatch::ignoringCase);

    if (! tree.isValid())
        return false;

    replaceParameterState (parameters, tree);
    return true;
}

bool readPresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file)
{
    juce::MemoryBlock bytes;
    return readRegularFile (file, maxPresetFileBytes, bytes) && loadPresetBytes (parameters, bytes);
}
