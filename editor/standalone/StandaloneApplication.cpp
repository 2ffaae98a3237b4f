// The standalone program's application object, in place of the framework's: the same window and
// plug-in holder, given settings of our own (StandaloneSettings) so that no file reaches the
// framework's XML parser, and with the window's state files saved and loaded through the product's
// guarded file code. Compiled into the standalone program only.

#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_core/system/juce_TargetPlatform.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/StandaloneSettings.h"
#include "editor/StateFiles.h"

namespace
{
// The framework's window with its "Options" menu, whose two state file entries use the guarded
// files; the other entries stay the framework's.
class StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

private:
    enum MenuItem
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState
    };

    // The "Options" button, the only button the framework's window listens to.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
        menu.addSeparator();
        menu.addItem (saveState, TRANS ("Save current state..."));
        menu.addItem (loadState, TRANS ("Load a saved state..."));
        menu.addSeparator();
        menu.addItem (resetState, TRANS ("Reset to default state"));

        menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (menuChosen, this));
    }

    static void menuChosen (int result, StandaloneWindow* window)
    {
        if (window == nullptr)
            return;

        if (result == saveState)
            window->askToSaveState();
        else if (result == loadState)
            window->askToLoadState();
        else if (result != 0)
            window->handleMenuResult (result);
    }

    void askToSaveState()
    {
        launchStateChooser (TRANS ("Save current state"),
                            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
                            writeStateFile,
                            TRANS ("Error whilst saving"),
                            TRANS ("Couldn't write to the specified file!"));
    }

    void askToLoadState()
    {
        launchStateChooser (TRANS ("Load a saved state"),
                            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            readStateFile,
                            TRANS ("Error whilst loading"),
                            TRANS ("Couldn't read from the specified file!"));
    }

    // The framework's dialog, start folder and messages, with the file handed to the action.
    void launchStateChooser (const juce::String& title, int flags, bool (*action) (juce::AudioProcessor&, const juce::File&), const juce::String& errorTitle, const juce::String& errorMessage)
    {
        auto& holder = *pluginHolder;
        holder.stateFileChooser = std::make_unique<juce::FileChooser> (title, holder.getLastFile());
        holder.stateFileChooser->launchAsync (flags, [&holder, action, errorTitle, errorMessage] (const juce::FileChooser& chooser)
                                              {
                                                  if (chooser.getResult() == juce::File())
                                                      return;

                                                  holder.setLastFile (chooser);

                                                  if (holder.processor == nullptr || ! action (*holder.processor, chooser.getResult()))
                                                      juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, errorTitle, errorMessage); });
    }
};

class StandaloneApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        settings = std::make_unique<StandaloneSettings> (StandaloneSettings::getDefaultFile (getApplicationName()));
        settings->load();

        window = std::make_unique<StandaloneWindow> (getApplicationName(),
                                                     juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                     settings.get(),
                                                     false);
        window->setVisible (true);
    }

    void shutdown() override
    {
        // The window writes its place, the holder the audio set-up, as they go.
        window = nullptr;
        settings->save();
        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
                                         {
                                             if (auto* application = juce::JUCEApplicationBase::getInstance())
                                                 application->systemRequestedQuit(); });
        }
        else
        {
            quit();
        }
    }

private:
    std::unique_ptr<StandaloneSettings> settings;
    std::unique_ptr<StandaloneWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApplication();
}
