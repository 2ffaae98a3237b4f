#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A native file chooser for preset files ("*.orvo") with that title, starting in that folder.
std::unique_ptr<juce::FileChooser> createPresetChooser (const juce::String& title, const juce::File& startFolder);

// The user's documents folder, the choosers' start.
juce::File getPresetFolder();

inline constexpr int savePresetChooserFlags = juce::FileBrowserComponent::saveMode
                                              | juce::FileBrowserComponent::canSelectFiles
                                              | juce::FileBrowserComponent::warnAboutOverwriting;
inline constexpr int loadPresetChooserFlags = juce::FileBrowserComponent::openMode
                                              | juce::FileBrowserComponent::canSelectFiles;
