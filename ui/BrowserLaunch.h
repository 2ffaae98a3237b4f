#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
// Opens an address in the desktop's web browser and returns at once; false when nothing could be
// started. On Linux the address is the only argument of the first of browserPrograms that opens
// it, started without a shell and never waited for here; elsewhere the framework's own launch.
// Message thread.
bool openInBrowser (const juce::String& address);

// Linux: the programs tried in turn, each looked up on PATH unless it is a path, as the framework
// tries them (xdg-open first).
const juce::StringArray& browserPrograms();

// Linux: starts the first of programs that can be found and leaves a detached process that runs
// them in turn, each with the address as its one argument, until one exits with status 0. No
// shell, and no process of this program is left to reap. False when none was found or the
// process could not be started.
bool startFirstThatOpens (const juce::StringArray& programs, const juce::String& address);

// A hyperlink that opens its address through open (openInBrowser unless replaced), never through
// the framework's own launch, which goes through a shell on Linux. Message thread.
class WebLink : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;

    std::function<void (const juce::String&)> open = [] (const juce::String& address)
    { openInBrowser (address); };

protected:
    void clicked() override;
};
} // namespace ui
