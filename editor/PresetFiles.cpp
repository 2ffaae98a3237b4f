#include "editor/PresetFiles.h"

#include "editor/DesktopServices.h"
#include "engine/SavedState.h"

#include <filesystem>

namespace
{
bool replaceFileWithBytes (const juce::File& target, const void* data, size_t size)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen() || ! out.write (data, size))
            return false;

        out.flush();

        if (! out.getStatus().wasOk())
            return false;
    }

    // A short write (a full disk, a file size limit) is not always reported by the stream.
    if (temporary.getFile().getSize() != (juce::int64) size)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

// Only a regular file is opened: opening a pipe waits for a writer, and a device may never end.
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return file != juce::File() && std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error);
}

// At most maxPresetFileBytes + 1 bytes, so that a larger file is refused without reading it all.
bool readLimited (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! isRegularFile (file) || file.getSize() > maxPresetFileBytes)
        return false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    in.readIntoMemoryBlock (bytes, (ssize_t) maxPresetFileBytes + 1);
    return bytes.getSize() <= (size_t) maxPresetFileBytes;
}

// The file's text as UTF-8, as juce::parseXML of a file reads it: a UTF-8 byte-order mark is
// dropped, UTF-16 with a byte-order mark (either order) is decoded; an odd last byte of UTF-16 is
// ignored. False for UTF-16 with an unpaired surrogate, which is no text at all.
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

    const auto xml = parseStateText (text.getData(), text.getSize(), presetXmlBounds);
    const auto type = parameters.state.getType();

    if (xml == nullptr || ! xml->hasTagName (type.toString()))
        return false;

    // The tree keeps its own type whatever the case of the file's tag, so that a plug-in state
    // saved afterwards still loads.
    const auto tree = stateTreeFromXml (*xml, type);

    if (! tree.isValid())
        return false;

    replaceParameterState (parameters, tree);
    return true;
}

bool readPresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file)
{
    juce::MemoryBlock bytes;
    return readLimited (file, bytes) && loadPresetBytes (parameters, bytes);
}
