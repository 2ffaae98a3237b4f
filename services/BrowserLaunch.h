#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
// Opens an address in the desktop's web browser and returns once a program has been started;
// false when none could be. On Linux the address is the only argument of the first of
// browserPrograms that can be started (startFirstAvailable); elsewhere the framework's own
// launch. Message thread.
bool openInBrowser (const juce::String& address);

// Linux: the programs tried in turn, each looked up on PATH unless it is a path, as the framework
// tries them (xdg-open first).
const juce::StringArray& browserPrograms();

// Linux: starts the first of programs that can be found and executed, with the address as its one
// argument: a new program in a session of its own, with every signal at its default and none
// blocked, /dev/null on descriptors 0 to 2 and no other descriptor. No shell, and no copy of this
// process. Returns once the program runs, without waiting for it; how it ends does not matter
// (the next program is tried only when one cannot be started). A thread of this process reaps
// it when it ends, and no other child. False when none could be started.
bool startFirstAvailable (const juce::StringArray& programs, const juce::String& address);
} // namespace ui
