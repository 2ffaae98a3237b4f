#include "editor/PresetFiles.h"

#include "editor/DesktopServices.h"
#include "engine/SavedState.h"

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

// At most maxPresetFileBytes + 1 bytes, so that a larger file is refused without reading it all.
bool readLimited (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! file.existsAsFile() || file.getSize() > maxPresetFileBytes)
        return false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    in.readIntoMemoryBlock (bytes, (ssize_t) maxPresetFileBytes + 1);
    return bytes.getSize() <= (size_t) maxPresetFileBytes;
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

bool readPresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! readLimited (file, bytes))
        return false;

    const auto xml = parseStateText (bytes.getData(), bytes.getSize());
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
