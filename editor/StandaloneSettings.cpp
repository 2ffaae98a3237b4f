/*
 * Keeps the standalone settings in a PropertySet tied to one file. load swaps in the file's values
 * under the set's lock, and every change restarts a save timer. save builds the text under the
 * lock and writes it outside the lock. A file that cannot be read as settings text is renamed
 * aside rather than left to be overwritten.
 */
#include "editor/StandaloneSettings.h"

#include "editor/GuardedFiles.h"
#include "engine/SettingsText.h"

namespace
{
// Each change restarts the timer, so a burst of changes gives one write three seconds after the
// last.
constexpr int saveDelayMs = 3000;

// Values that the framework sets as XML (the audio device set-up), written as elements.
const juce::StringArray elementKeys { "audioSetup" };
} // namespace

StandaloneSettings::StandaloneSettings (juce::File fileToUse) :
    file (std::move (fileToUse))
{
}

StandaloneSettings::~StandaloneSettings()
{
    stopTimer();
}

juce::File StandaloneSettings::getDefaultFile (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options.getDefaultFile();
}

bool StandaloneSettings::load()
{
    const juce::ScopedLock held (getLock());
    auto& values = getAllProperties();
    values.clear();

    if (! file.exists())
        return true;

    juce::MemoryBlock bytes;

    if (readRegularFile (file, (juce::int64) settingsTextBounds.maxBytes, bytes) && readSettingsText (bytes.getData(), bytes.getSize(), values))
        return true;

    file.moveFileTo (file.getSiblingFile (file.getFileName() + ".refused").getNonexistentSibling());
    return false;
}

bool StandaloneSettings::save()
{
    // A direct save cancels the pending timed one.
    stopTimer();

    juce::String text;
    {
        const juce::ScopedLock held (getLock());
        text = createSettingsText (getAllProperties(), elementKeys);
    }

    file.getParentDirectory().createDirectory();
    return replaceFileWithBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void StandaloneSettings::propertyChanged()
{
    startTimer (saveDelayMs);
}

void StandaloneSettings::timerCallback()
{
    save();
}
