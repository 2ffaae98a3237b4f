#include "editor/MainMenu.h"

#include "services/UpdateCheck.h"
#include "ui/AboutComponent.h"
#include "ui/Palette.h"

// Builds the popup behind the editor's menu button and opens the about window. Each menu item's
// lambda runs its action only when the item is chosen. The about window is made by filling
// DialogWindow launch options and launching them asynchronously.
juce::PopupMenu createMainMenu()
{
    juce::PopupMenu menu;
    menu.addItem ("Check for Updates...", []
                  { checkForUpdates (productSlug, productName, productVersion); });
    menu.addSeparator();
    menu.addItem ("About Orvo Scale Vantor...", []
                  { showAboutWindow(); });
    return menu;
}

void showAboutWindow()
{
    launchAboutDialog ("About Orvo Scale Vantor", 20.5f);
}

void fillAboutDialogOptions (juce::DialogWindow::LaunchOptions& options, const juce::String& title, float textSize)
{
    options.dialogTitle = title;
    options.dialogBackgroundColour = ui::panelColour;
    // setOwned gives the options ownership of the new content component, so the dialog deletes it
    // with the window.
    options.content.setOwned (new ui::AboutComponent (textSize));
    // With no component to centre around, the dialog is centred on the screen.
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
}

void launchAboutDialog (const juce::String& title, float textSize)
{
    juce::DialogWindow::LaunchOptions options;
    fillAboutDialogOptions (options, title, textSize);
    // launchAsync returns at once; the window is created afterwards and the options object here
    // can go out of scope.
    options.launchAsync();
}
