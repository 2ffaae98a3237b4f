#pragma once

#include "services/UpdateFeedRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// What the editor's services ask of the desktop: message boxes, the web browser and the update
// check's network request. The defaults are the real ones; tests put fakes in their place. Read
// and written on the message thread only.
struct DesktopServices
{
    // Shows a box belonging to no window; the completion gets the result of the button pressed.
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showMessageBox;
    // Opens an address in the web browser without a shell (ui::openInBrowser).
    std::function<void (const juce::String&)> openInBrowser;
    std::function<std::unique_ptr<UpdateFeedRequest>()> createUpdateFeedRequest;
};

DesktopServices& getDesktopServices();

// A box with two buttons, the first giving 1 and the second 0 (also when the box is dismissed
// with Escape); the framework's makeOptionsOkCancel, which JUCE 7 lacks.
juce::MessageBoxOptions makeOkCancelOptions (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, const juce::String& okText, const juce::String& cancelText);

// A box with one button, "OK" when buttonText is empty; the framework's makeOptionsOk.
juce::MessageBoxOptions makeOkOptions (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, const juce::String& buttonText = {});
