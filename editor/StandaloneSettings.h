#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

// The standalone program's settings (audio and MIDI devices, window place, the state it was
// playing), handed to the framework's window and plug-in holder in place of its PropertiesFile,
// whose XML parser would read the file first. The file keeps the PropertiesFile's text and place;
// it is read by the product's bounded reader and written through a temporary file. Message thread.
class StandaloneSettings : public juce::PropertySet,
                           private juce::Timer
{
public:
    explicit StandaloneSettings (juce::File fileToUse);
    ~StandaloneSettings() override;

    // The file where the framework's standalone application keeps them: on Linux
    // ~/.config/<name>.settings in the home folder, whatever XDG_CONFIG_HOME says.
    static juce::File getDefaultFile (const juce::String& applicationName);

    // Replaces the settings with the file's. A file that is missing leaves them empty; anything
    // else that is no settings file (not a regular file, too large, not the text, the framework's
    // binary forms) is moved aside to a new name beside it ("<name>.refused", numbered when taken),
    // and the settings start empty. False when something was refused.
    bool load();

    // Writes the file now; false, with the file as it was, when that failed.
    bool save();

    const juce::File& getFile() const noexcept { return file; }

private:
    // A change reaches the file within a few seconds, as with the framework's PropertiesFile.
    void propertyChanged() override;
    void timerCallback() override;

    const juce::File file;
};
