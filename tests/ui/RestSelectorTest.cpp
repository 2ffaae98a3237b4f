/*
 * Checks the rest selector, a row of six columns, one per rest parameter of a scale. Clicking
 * anywhere in a column, including margins, gaps and points outside the widget, toggles that
 * column's rest as one host gesture. Painting shades enabled rests in the accent and the rest now
 * being waited out in green. The widget also tracks parameter changes made elsewhere. Each case
 * builds a fresh RestFixture, so toggles from earlier cases never carry over.
 */
#include "ui/RestSelector.h"
#include "engine/Parameters.h"
#include "tests/ui/ControlTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
// Scale A's rests 2, 1/2 and 1/8 on, the others off; the selector at the window's 267 x 26.
struct RestFixture
{
    RestFixture() :
        processor (uitest::makeControlProcessor())
    {
        // Even slots start on and odd slots start off, so the toggle cases cover switching on as
        // well as switching off.
        for (int j = 0; j < 6; ++j)
            setPlainValue (*processor, "aRest" + juce::String (j), j % 2 == 0 ? 1.0f : 0.0f);
        // The scale number 0 is what currentRestScale is compared against in the paint test: a
        // rest from scale 1 is not shown green here.
        selector = std::make_unique<ui::RestSelector> (*processor, 'a', 0, ui::accentColourA);
        selector->setSize (267, 26);
    }

    // Plain values are 0 or 1, so the 0.5 threshold reads them as on or off.
    bool parameterOn (int j) { return getPlainValue (*processor, "aRest" + juce::String (j)) > 0.5f; }

    std::unique_ptr<OrvoAudioProcessor> processor;
    std::unique_ptr<ui::RestSelector> selector;
};

enum class Shade
{
    accent,
    green,
    plain
};

// Sorts one slot's face colour into the three shades the paint test expects, reading one pixel
// near the top of the face, clear of the label.
Shade shadeAt (const juce::Image& image, int slot)
{
    // 44.5 is the column width and 22 puts the probe near the column's centre, so slot 5 is read
    // at x 244 inside its span of 222.5 to 267.
    const auto p = image.getPixelAt ((int) (44.5f * (float) slot + 22.0f), 4);
    // Green is recognised by a clear lead of the green channel over both red and blue.
    if (p.getGreen() > p.getRed() + 60 && p.getGreen() > p.getBlue() + 40)
        return Shade::green;
    // Scale A's accent is recognised by a strong blue lead over green.
    if (p.getBlue() > p.getGreen() + 100)
        return Shade::accent;
    // Anything that is neither green nor accent must be exactly the plain control colour, so an
    // unexpected tint fails here rather than passing as plain.
    EXPECT_EQ (p, ui::controlColour) << "slot " << slot;
    return Shade::plain;
}
} // namespace

TEST (RestSelector, PressTogglesTheRestWhoseColumnHoldsX)
{
    struct Case
    {
        const char* what;
        juce::Point<float> at;
        int slot;
    };
    // Columns are 44.5 wide; faces leave 2 px margins and 4 px gaps, which still count.
    const Case cases[] = {
        { "first pixel, left margin", { 0.0f, 13.0f }, 0 },
        { "gap, left half", { 44.0f, 13.0f }, 0 },
        { "gap, right half", { 44.6f, 13.0f }, 1 },
        { "top margin", { 100.0f, 0.5f }, 2 },
        { "below the widget", { 150.0f, 40.0f }, 3 },
        { "last pixel", { 266.9f, 13.0f }, 5 },
        { "right of the widget", { 290.0f, 13.0f }, 5 },
        { "left of the widget", { -6.0f, 13.0f }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RestFixture f;
        const auto id = "aRest" + juce::String (c.slot);
        // Read before the click, so the expectations below hold whichever way the slot started.
        const auto wasOn = f.parameterOn (c.slot);
        uitest::HostRecorder host (*f.processor);

        uitest::click (*f.selector, c.at);
        EXPECT_EQ (f.parameterOn (c.slot), ! wasOn);
        EXPECT_EQ (f.selector->isRestEnabled (c.slot), ! wasOn);
        // For slot 0, which starts on, the expected events are "begin aRest0, aRest0 0, end
        // aRest0": one begin, one value, one end.
        EXPECT_EQ (host.events.joinIntoString (", "), "begin " + id + ", " + id + (wasOn ? " 0" : " 1") + ", end " + id);
    }
}

TEST (RestSelector, RightButtonAndANarrowWidgetStillToggle)
{
    RestFixture f;
    // 50 / 44.5 lands in column 1, which starts off, so a right-button press must switch it on
    // just as a left click would.
    f.selector->mouseDown (uitest::mouseAt (*f.selector, { 50.0f, 13.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (f.parameterOn (1));

    // Under 24 px the faces have no width, but the columns are still there.
    f.selector->setSize (20, 26);
    // At width 20 each column is 20 / 6 ≈ 3.33 wide, so x 19 is column 5, which starts off, and x
    // 1 is column 0, which starts on.
    uitest::click (*f.selector, { 19.0f, 13.0f });
    EXPECT_TRUE (f.parameterOn (5));
    uitest::click (*f.selector, { 1.0f, 13.0f });
    EXPECT_FALSE (f.parameterOn (0));
}

// Enabled rests in the accent; the rest being waited out green, but only when it came from this
// scale; a rest switched off while resting stays green with the dark label.
TEST (RestSelector, ShowsEnabledRestsAndTheRestNowWaitedOut)
{
    ui::HardwareLookAndFeel lf;
    uitest::ScopedDefaultLookAndFeel scoped (lf);
    RestFixture f;

    struct Case
    {
        const char* what;
        int currentRest, restScale;
        std::array<Shade, 6> expected;
    };
    using S = Shade;
    const Case cases[] = {
        { "no rest", -1, 0, { S::accent, S::plain, S::accent, S::plain, S::accent, S::plain } },
        { "enabled rest of this scale", 2, 0, { S::accent, S::plain, S::green, S::plain, S::accent, S::plain } },
        { "rest of the other scale", 2, 1, { S::accent, S::plain, S::accent, S::plain, S::accent, S::plain } },
        { "switched-off rest still resting", 3, 0, { S::accent, S::plain, S::accent, S::green, S::accent, S::plain } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The processor's resting state is set directly; the selector reads it at paint time, so
        // no message loop is needed.
        f.processor->currentRest = c.currentRest;
        f.processor->currentRestScale = c.restScale;

        juce::Image image (juce::Image::ARGB, 267, 26, true);
        uitest::RecordingRenderer context (image);
        {
            // The braces end the Graphics context before the image and recorded glyphs are
            // inspected.
            juce::Graphics g (context);
            f.selector->paint (g);
        }

        // Glyphs come segment by segment, one per character of the rest's name.
        size_t glyph = 0;
        for (int j = 0; j < 6; ++j)
        {
            EXPECT_EQ (shadeAt (image, j), c.expected[(size_t) j]) << "slot " << j;
            // Lit faces, accent or green, take a translucent black label; plain faces take the dim
            // text colour.
            const auto labelColour = c.expected[(size_t) j] == S::plain ? ui::dimTextColour : juce::Colour (0xbf000000);
            for (int k = 0; k < restLengthNames[j].length(); ++k, ++glyph)
            {
                // ASSERT stops the case before indexing past the recorded glyphs if fewer were
                // drawn than the names have characters.
                ASSERT_LT (glyph, context.glyphs.size());
                EXPECT_EQ (context.glyphs[glyph].fill.colour, labelColour) << "slot " << j;
                EXPECT_TRUE (context.glyphs[glyph].font.isBold());
                EXPECT_EQ (context.glyphs[glyph].font.getHeight(), 15.0f);
            }
        }
    }
}

TEST (RestSelector, FollowsTheParametersFromAnywhere)
{
    RestFixture f;
    // The values are changed through the processor alone, with no click; the selector must still
    // report them.
    setPlainValue (*f.processor, "aRest1", 1.0f);
    setPlainValue (*f.processor, "aRest0", 0.0f);
    EXPECT_TRUE (f.selector->isRestEnabled (1));
    EXPECT_FALSE (f.selector->isRestEnabled (0));

    // Scale B's selector answers to scale B's parameters only.
    ui::RestSelector b (*f.processor, 'b', 1, ui::accentColourB);
    setPlainValue (*f.processor, "bRest4", 0.0f);
    EXPECT_FALSE (b.isRestEnabled (4));
    setPlainValue (*f.processor, "bRest4", 1.0f);
    EXPECT_TRUE (b.isRestEnabled (4));
}
