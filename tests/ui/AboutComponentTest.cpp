/*
 * Tests the about box. It checks that it opens at 820 by 760, places its text box inside fixed
 * margins as it resizes, and keeps the notes read-only. It checks the help text line by line for
 * its fixed headings, blank lines and credits. Last, it draws the box under the hardware
 * look-and-feel, saves the snapshot as a PNG in the screenshot folder, and samples pixels for the
 * gradient, the rule, the logo and the text.
 */
#include "ui/AboutComponent.h"
#include "services/MakerSite.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/HardwareLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray helpLines()
{
    // The text is split at its newlines, so lines[n - 1] below is line n of the notes.
    return juce::StringArray::fromLines (ui::helpText);
}

TEST (AboutComponent, OpensAt820By760WithTheTextBoxBelowTheRule)
{
    ui::AboutComponent about (20.5f);

    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (0, 0, 820, 760));
    // The margins are 18 left and right, 96 at the top and 10 at the bottom. That gives 820 - 36 =
    // 784 and 760 - 106 = 654.
    EXPECT_EQ (about.getTextBox().getBounds(), juce::Rectangle<int> (18, 96, 784, 654));
    EXPECT_EQ (about.getTextBox().getFont().getHeight(), 20.5f);

    // Long lines wrap inside the box; the notes run on below it, to be scrolled.
    EXPECT_LE (about.getTextBox().getTextWidth(), 784);
    EXPECT_GT (about.getTextBox().getTextHeight(), 654);
    EXPECT_TRUE (about.getTextBox().areScrollbarsShown());

    // Below the margins the text box shrinks to nothing, never to a negative size.
    for (const auto size : { juce::Point<int> (35, 105), juce::Point<int> (10, 400), juce::Point<int> (0, 0) })
    {
        about.setSize (size.x, size.y);
        const auto box = about.getTextBox().getBounds();
        EXPECT_EQ (box.getPosition(), juce::Point<int> (18, 96));
        // For example, a width of 35 gives max (0, -1) = 0. A size of 10 by 400 gives a box 0 wide
        // and 294 high.
        EXPECT_EQ (box.getWidth(), juce::jmax (0, size.x - 36));
        EXPECT_EQ (box.getHeight(), juce::jmax (0, size.y - 106));
    }
}

TEST (AboutComponent, TheNotesCannotBeEditedAndShowNoCaret)
{
    ui::AboutComponent about (20.5f);
    auto& box = about.getTextBox();

    EXPECT_TRUE (box.isReadOnly());
    EXPECT_FALSE (box.isCaretVisible());
    EXPECT_TRUE (box.isMultiLine());

    // Typing and backspace go straight to the box. The text must still equal the help text
    // afterwards.
    box.keyPressed (juce::KeyPress ('x', {}, 'x'));
    box.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (box.getText(), ui::helpText);
}

TEST (HelpText, KeepsTheGivenLinesAndCreditsWhatTheProductContains)
{
    const auto lines = helpLines();
    // Forty lines fit a trailing newline or a final line; all the checks below index by this
    // count.
    ASSERT_EQ (lines.size(), 40);

    const std::pair<int, const char*> fixed[] = {
        { 1, "Orvonic Scale Vantor, version 0.4.2" },
        { 4, "HOW TO USE" },
        { 9, "DAW MIDI ROUTING" },
        { 14, "Ableton Live: " },
        { 23, "Hearing nothing? Check the instrument track is armed and the header dot says 'playing'." },
        { 26, "THE IDEA" },
        { 33, "GET IN TOUCH" },
    };

    for (const auto& [number, text] : fixed)
        EXPECT_EQ (lines[number - 1], juce::String (text)) << "line " << number;

    for (const auto empty : { 2, 3, 5, 8, 10, 22, 24, 25, 27, 29, 31, 32, 34, 36, 38, 39 })
        EXPECT_TRUE (lines[empty - 1].isEmpty()) << "line " << empty;

    EXPECT_TRUE (lines[27].startsWith ("ORVO was made with a particular vision in mind:"));
    EXPECT_TRUE (lines[34].startsWith ("I'll be more than happy to hear your feedback, ideas and music made with ORVO!"));
    EXPECT_TRUE (lines[34].contains (ui::getMakerSiteUrl()));
    EXPECT_TRUE (lines[34].contains (ui::getMakerEmail()));
    EXPECT_TRUE (lines[36].contains ("Built with JUCE. The piano is the Salamander Grand Piano V3 by Alexander Holm (CC BY 3.0)"));
    EXPECT_TRUE (lines[36].contains ("Space Grotesk (SIL Open Font License 1.1)"));
    EXPECT_FALSE (ui::helpText.contains ("FreePats"));
    // The help text must not contain carriage returns anywhere.
    EXPECT_FALSE (ui::helpText.contains ("\r"));
}

TEST (AboutComponent, DrawsTheLogoRuleAndNotesOnTheGradient)
{
    uitest::ScopedDefaultLookAndFeel defaultLook (ui::getHardwareLookAndFeel());
    ui::AboutComponent about (20.5f);

    const auto image = about.createComponentSnapshot (about.getLocalBounds(), true, 1.0f);

    const auto outDir = juce::File (ORVO_SCREENSHOT_DIR);
    outDir.createDirectory();
    const auto file = outDir.getChildFile ("about-box.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

    // The gradient runs from the brightened panel colour at the top to near black at the bottom.
    EXPECT_EQ (image.getPixelAt (4, 0).getARGB(), 0xff23232au);
    // Row 759 is the last row of the 760-pixel-high image.
    EXPECT_LT (uitest::brightness (image.getPixelAt (4, 759)), 14.0f);

    // The rule: violet at its left end, cyan at its right end, nothing above or below it.
    const auto left = image.getPixelAt (42, 74);
    const auto right = image.getPixelAt (777, 74);
    EXPECT_GT (left.getBlue(), left.getGreen() + 30);
    EXPECT_GT (right.getGreen(), right.getRed() + 30);
    // Row 73, just above the rule, must match the same row at the edge, so nothing is drawn there.
    EXPECT_EQ (image.getPixelAt (400, 73), image.getPixelAt (2, 73));
    // The snapshot must be opaque at the left edge of the rule's row.
    EXPECT_EQ (image.getPixelAt (2, 74), image.getPixelAt (2, 74).withAlpha (1.0f));

    const auto countBright = [&image] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (uitest::brightness (image.getPixelAt (x, y)) > 120.0f)
                    ++count;
        return count;
    };

    // The logo sits centred in its box under the top edge; the notes start below the rule.
    EXPECT_GT (countBright ({ 348, 16, 124, 48 }), 100);
    EXPECT_EQ (countBright ({ 0, 16, 340, 48 }) + countBright ({ 480, 16, 340, 48 }), 0);
    EXPECT_GT (countBright ({ 18, 96, 784, 60 }), 200);
    // The band from y 76 to 94, between the rule and the top of the text box, must hold no bright
    // pixels.
    EXPECT_EQ (countBright ({ 0, 76, 820, 18 }), 0);
}
} // namespace
