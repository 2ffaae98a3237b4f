/*
 * Tests the main menu from createMainMenu and the options that fill the About dialog. The first
 * test walks every item with JUCE's MenuItemIterator and records the order, with separators as
 * "--". It swaps the desktop services' feed request for one that records each address and answers
 * a fixed document, then triggers the update item. It then pumps the message loop until the
 * FakeDesktop has recorded a box. The second test checks the dialog's title, colour, fixed size,
 * close behaviour and owned content.
 */
#include "editor/MainMenu.h"
#include "services/UpdateCheck.h"
#include "tests/services/FakeDesktop.h"
#include "ui/AboutComponent.h"

#include <gtest/gtest.h>

namespace
{
TEST (MainMenu, OffersTheUpdateCheckASeparatorAndTheAboutWindow)
{
    const auto menu = createMainMenu();
    std::vector<juce::String> items;
    // Points into the menu's own item storage, and stays valid because the const menu is never
    // changed while it is in use.
    const juce::PopupMenu::Item* check = nullptr;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are recorded as "--" so that one vector comparison checks both the item texts
        // and where the separator sits.
        items.push_back (item.isSeparator ? "--" : item.text);
        // An item ID of zero or less leaves the item to its action lambda alone. Streaming the
        // text names the item that breaks the rule.
        EXPECT_TRUE (item.isSeparator || (item.isEnabled && ! item.isTicked && item.itemID <= 0 && item.action != nullptr)) << item.text;
        if (item.text == "Check for Updates...")
            check = &item;
    }

    EXPECT_EQ (items, (std::vector<juce::String> { "Check for Updates...", "--", "About Orvo Scale Vantor..." }));

    // Choosing the first item starts a check of this product against the site's document.
    FakeDesktop desktop;
    juce::StringArray asked;
    // Each request the factory makes appends the address it was asked for to asked. It then
    // answers with version 0.4.2, which the expected "up to date" message repeats.
    getDesktopServices().createUpdateFeedRequest = [&asked]
    {
        struct Request : UpdateFeedRequest
        {
            explicit Request (juce::StringArray& a) :
                addresses (a) {}
            std::string fetch (const juce::URL& address) override
            {
                // toString (true) keeps any query parameters, so the comparison at the end checks
                // the full address.
                addresses.add (address.toString (true));
                return "{\"scale-vantor\": {\"version\": \"0.4.2\"}}";
            }
            void cancel() override {}
            juce::StringArray& addresses;
        };
        return std::make_unique<Request> (asked);
    };

    // Asserting first stops the test before a missing item could be dereferenced as null.
    ASSERT_NE (check, nullptr);
    check->action();
    // At most 400 passes of 5 ms, about two seconds. The box appears only while messages are
    // dispatched, and the loop ends as soon as one is recorded.
    for (int i = 0; i < 400 && desktop.boxes.empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // The singleton is deleted before any ASSERT can return early, so it never carries over into
    // later tests.
    UpdateChecks::deleteInstance();

    ASSERT_EQ (desktop.boxes.size(), 1u);
    EXPECT_EQ (desktop.boxes.front().options.getMessage(), "You're up to date. Orvo Scale Vantor 0.4.2.");
    // Exactly one fetch was made, and it was of the configured feed address.
    EXPECT_EQ (asked, juce::StringArray (getUpdateFeedUrl()));
}

TEST (AboutWindow, IsAFixedSizeDialogOfTheAboutBoxThatEscapeCloses)
{
    juce::DialogWindow::LaunchOptions options;
    // The 20.5f font height is passed through to the About box's text and checked at the end.
    fillAboutDialogOptions (options, "About Orvo Scale Vantor", 20.5f);

    EXPECT_EQ (options.dialogTitle, "About Orvo Scale Vantor");
    EXPECT_EQ (options.dialogBackgroundColour, juce::Colour (0xff12121a));
    EXPECT_TRUE (options.escapeKeyTriggersCloseButton);
    EXPECT_TRUE (options.useNativeTitleBar);
    EXPECT_FALSE (options.resizable);
    EXPECT_FALSE (options.useBottomRightCornerResizer);
    // With no component to centre around, the dialog is placed on its own.
    EXPECT_EQ (options.componentToCentreAround, nullptr);

    auto* about = dynamic_cast<ui::AboutComponent*> (options.content.get());
    ASSERT_NE (about, nullptr);
    // The options own the content, so the dialog deletes the About component when it closes.
    EXPECT_TRUE (options.content.willDeleteObject());
    EXPECT_EQ (about->getBounds(), juce::Rectangle<int> (0, 0, 820, 760));
    EXPECT_EQ (about->getTextBox().getFont().getHeight(), 20.5f);
}
} // namespace
