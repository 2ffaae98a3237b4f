#pragma once

#include "services/BrowserLaunch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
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
