#include "editor/OrvoAudioProcessorEditor.h"

#include "engine/FactoryPresets.h"

namespace
{
// The maker's site, home of the product pages.
const char* const siteAddress = "https://orvoaudio.example";
} // namespace

void OrvoAudioProcessorEditor::selectFactoryPreset (int index)
{
    applyFactoryPreset (processorRef.parameters, getFactoryPresets()[(size_t) index]);
    processorRef.sweepResyncRequested.exchange (true);
    processorRef.currentPresetIndex.exchange (index);

    // The refresh must not take this change for one from elsewhere, and snapshots it a little
    // later, once the attachments have settled.
    shownPreset = index;
    presetSnapshot.clear();
    snapshotCountdown = 4;
    highlightPresetButton (index);
}

void OrvoAudioProcessorEditor::highlightPresetButton (int index)
{
    for (size_t i = 0; i < presetButtons.size(); ++i)
        presetButtons[i]->setToggleState ((int) i == index, juce::dontSendNotification);
}

void OrvoAudioProcessorEditor::launchSavePresetChooser()
{
}

void OrvoAudioProcessorEditor::launchLoadPresetChooser()
{
}

void OrvoAudioProcessorEditor::showMainMenu()
{
}

juce::String OrvoAudioProcessorEditor::getTroubleshootingUrl (const juce::String& slug)
{
    return juce::String (siteAddress) + "/apps/" + slug + "#troubleshooting";
}
