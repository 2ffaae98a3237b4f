#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's main menu behind its "⋯" button and the about window. Message thread.

// "Check for Updates...", a separator, "About Orvo Scale Vantor..."; the items' actions do the work.
juce::PopupMenu createMainMenu();

// Opens a new about window, "About Orvo Scale Vantor", with the notes in 20.5 px text.
void showAboutWindow();

// Opens one about window: centred on the screen, its size from its content, closed by its close
// button or Escape, not resizable, with the system's title bar. It belongs to no other window.
void launchAboutDialog (const juce::String& title, float textSize);

// The about window's options as launchAboutDialog uses them.
void fillAboutDialogOptions (juce::DialogWindow::LaunchOptions& options, const juce::String& title, float textSize);
