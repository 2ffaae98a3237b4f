/*
 * Builds the real desktop services once, on the first call to getDesktopServices, and supplies the
 * option builders for message boxes; each lambda hands its work straight to the framework or to
 * ui::openInBrowser.
 */
#include "services/DesktopServices.h"

#include "services/BrowserLaunch.h"

namespace
{
DesktopServices makeRealServices()
{
    DesktopServices services;

    // The completion is wrapped as the framework's modal callback, so it receives the number of
    // the pressed button.
    services.showMessageBox = [] (const juce::MessageBoxOptions& options, std::function<void (int)> completion)
    {
        // AlertWindow numbers the buttons of a two-button box 1 and 0 and a single one 0.
        juce::AlertWindow::showAsync (options, juce::ModalCallbackFunction::create (std::move (completion)));
    };

    // The launch result is dropped, so callers learn nothing when no browser could be started.
    services.openInBrowser = [] (const juce::String& address)
    { ui::openInBrowser (address); };

    services.createUpdateFeedRequest = []
    { return std::make_unique<WebUpdateFeedRequest>(); };

    return services;
}
} // namespace

DesktopServices& getDesktopServices()
{
    // Made on the first call; this is the one object that tests overwrite with fakes.
    static DesktopServices services = makeRealServices();
    return services;
}

juce::MessageBoxOptions makeOkCancelOptions (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, const juce::String& okText, const juce::String& cancelText)
{
    return juce::MessageBoxOptions()
        .withIconType (icon)
        .withTitle (title)
        .withMessage (message)
        .withButton (okText)
        .withButton (cancelText);
}

juce::MessageBoxOptions makeOkOptions (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, const juce::String& buttonText)
{
    return juce::MessageBoxOptions()
        .withIconType (icon)
        .withTitle (title)
        .withMessage (message)
        .withButton (buttonText.isEmpty() ? TRANS ("OK") : buttonText);
}
