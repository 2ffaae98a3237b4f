/*
 * Editor methods behind the preset buttons, the save and load buttons and the menu button.
 * Choosing a factory preset applies it to the processor's parameters and sets the processor's
 * sweep flag and preset index. It then resets the editor's own record of the shown preset and
 * lights that preset's button. Saving and loading open an asynchronous file chooser, held in
 * presetChooser, whose completion reads or writes the parameters.
 */
#include "editor/OrvoAudioProcessorEditor.h"

#include "editor/MainMenu.h"
#include "editor/PresetChooser.h"
#include "editor/PresetFiles.h"
#include "engine/FactoryPresets.h"
#include "services/UpdateCheck.h"

void OrvoAudioProcessorEditor::selectFactoryPreset (int index)
{
    processorRef.runOwnEdits ([this, index]
                              { applyFactoryPreset (processorRef.parameters, getFactoryPresets()[(size_t) index]); });
    processorRef.sweepResyncRequested.exchange (true);
    // The index is stored after the preset is applied, so anything that reads currentPresetIndex
    // sees the new index only once the parameters already hold that preset.
    processorRef.currentPresetIndex.exchange (index);

    // The refresh must not take this change for one from elsewhere, and snapshots it a little
    // later, once the attachments have settled.
    shownPreset = index;
    presetSnapshot.clear();
    snapshotCountdown = 4;
    // dontSendNotification inside the loop means lighting a button does not call its click or
    // state handlers back.
    highlightPresetButton (index);
}

void OrvoAudioProcessorEditor::highlightPresetButton (int index)
{
    // Exactly the button at index ends up on; an index outside the buttons' range leaves every
    // button off.
    for (size_t i = 0; i < presetButtons.size(); ++i)
        presetButtons[i]->setToggleState ((int) i == index, juce::dontSendNotification);
}

void OrvoAudioProcessorEditor::launchSavePresetChooser()
{
    // Assigning a new chooser replaces any earlier one the editor held.
    presetChooser = createPresetChooser ("Save Orvo preset", getPresetFolder());

    // The chooser is the editor's, so its completion never outlives the editor.
    presetChooser->launchAsync (savePresetChooserFlags, [this] (const juce::FileChooser& chooser)
                                {
        const auto file = chooser.getResult();

        // juce::FileChooser gives an empty File when the user cancels, so a cancelled save writes
        // nothing.
        if (file != juce::File())
            savePresetOrWarn (processorRef.parameters, file); });
}

void OrvoAudioProcessorEditor::launchLoadPresetChooser()
{
    presetChooser = createPresetChooser ("Load Orvo preset", getPresetFolder());
    presetChooser->launchAsync (loadPresetChooserFlags, [this] (const juce::FileChooser& chooser)
                                { processorRef.runOwnEdits ([this, &chooser]
                                                            { readPresetFile (processorRef.parameters, chooser.getResult()); }); });
}

void OrvoAudioProcessorEditor::showMainMenu()
{
    createMainMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton));
}

juce::String OrvoAudioProcessorEditor::getTroubleshootingUrl (const juce::String& slug)
{
    // The global-scope qualifier is needed because inside the class the member of the same name
    // would hide the free function.
    return ::getTroubleshootingUrl (slug);
}
