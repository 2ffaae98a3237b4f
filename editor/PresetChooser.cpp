/*
 * Creates the preset file choosers, filtered to "*.orvo" and starting in the user's documents
 * folder.
 */
#include "editor/PresetChooser.h"

std::unique_ptr<juce::FileChooser> createPresetChooser (const juce::String& title, const juce::File& startFolder)
{
    return std::make_unique<juce::FileChooser> (title, startFolder, "*.orvo");
}

juce::File getPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
