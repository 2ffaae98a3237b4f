#pragma once

#include "services/DesktopServices.h"

#include <functional>
#include <vector>

// Puts recording fakes in place of the message boxes, the web browser and (when given) the update
// request for one test; the real services come back at the end.
class FakeDesktop
{
public:
    struct Box
    {
        juce::MessageBoxOptions options;
        std::function<void (int)> completion;
    };

    FakeDesktop() :
        saved (getDesktopServices())
    {
        auto& services = getDesktopServices();
        services.showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> completion)
        { boxes.push_back ({ options, std::move (completion) }); };
        services.openInBrowser = [this] (const juce::String& address)
        { opened.push_back (address); };
        services.createUpdateFeedRequest = nullptr;
    }

    ~FakeDesktop() { getDesktopServices() = saved; }

    FakeDesktop (const FakeDesktop&) = delete;
    FakeDesktop& operator= (const FakeDesktop&) = delete;

    // Presses button (its result) on the box, as AlertWindow would call the completion.
    void press (const Box& box, int result) const
    {
        if (box.completion != nullptr)
            box.completion (result);
    }

    std::vector<Box> boxes;
    std::vector<juce::String> opened;

private:
    DesktopServices saved;
};
