/*
 * Checks the shared look-and-feel in two ways: by rendering its drawing next to the ui drawing
 * helpers it should match, and by capturing glyphs and path fills through RecordingRenderer to
 * check their colours, fonts and bounds. Most tests use a fixture that takes the single instance
 * and installs it as the default while each test runs. Component properties "litAmt" and
 * "fontSize" steer how buttons, toggles and labels are drawn. A linear slider whose component ID
 * is "bpm" is drawn as a tempo screen. Fixture members are initialised in declaration order, so lf
 * exists before asDefault receives it.
 */
#include "ui/HardwareLookAndFeel.h"
#include "resources/UiResources.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/KeyFaceAndKnob.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <optional>

using uitest::RecordingRenderer;
using uitest::render;

namespace
{
// The process's look-and-feel as the desktop default, as the editor installs it.
class HardwareLookAndFeelTest : public ::testing::Test
{
protected:
    ui::HardwareLookAndFeel& lf = ui::getHardwareLookAndFeel();
    // Keeps lf as the default while the fixture lives, so a plain juce::Font built in a test
    // resolves its typeface through it; the first test's plain-Font check depends on this.
    uitest::ScopedDefaultLookAndFeel asDefault { lf };
};
} // namespace

// Besides single-instance identity, the second check only holds because the fixture made lf the
// default.
TEST_F (HardwareLookAndFeelTest, IsOneInstanceWithTheInterfaceFontAsDefault)
{
    EXPECT_EQ (&ui::getHardwareLookAndFeel(), &lf);
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (12.0f))->getName(), "Space Grotesk");
    EXPECT_EQ (juce::Font (12.0f).getTypefacePtr()->getName(), "Space Grotesk");
}

// A plain TEST with no fixture: each case builds its own instance from the given font bytes, and
// each must still hand out a usable typeface.
TEST (HardwareLookAndFeel, FallsBackToTheFrameworkFontWhenTheFontDataIsBad)
{
    const char garbage[] = "this is no TrueType font at all";
    const auto* font = UiResources::SpaceGroteskMedium_ttf;
    const auto fontSize = (size_t) UiResources::SpaceGroteskMedium_ttfSize;
    juce::MemoryBlock wrongTag (font, fontSize);
    // A full-length copy with only the first byte overwritten, so the length is right but the
    // leading tag no longer matches.
    static_cast<char*> (wrongTag.getData())[0] = 'X';

    // The cases go from non-font text, through a null pointer and a zero length, to truncations at
    // growing depth, plus the wrong tag.
    const std::pair<const void*, size_t> cases[] = {
        { garbage, sizeof (garbage) },
        { nullptr, 0 },
        { font, 0 },
        { font, 12 }, // the header without its table directory
        { font, 2000 }, // tables cut off
        { font, fontSize - 1 }, // the last table one byte short
        { wrongTag.getData(), wrongTag.getSize() },
    };

    for (const auto& [data, size] : cases)
    {
        ui::HardwareLookAndFeel broken (data, size);
        const auto typeface = broken.getTypefaceForFont (juce::Font (12.0f));
        ASSERT_NE (typeface, nullptr);
        EXPECT_NE (typeface->getName(), "Space Grotesk");
        // The fallback must be exactly the framework's default typeface for a 12-point font, not
        // just some other face.
        EXPECT_EQ (typeface->getName(), juce::Font::getDefaultTypefaceForFont (juce::Font (12.0f))->getName());
    }
}

TEST_F (HardwareLookAndFeelTest, TextButtonTextColourAndSize)
{
    // Text colours for an unlit key and a fully lit key; litAmt mixes between them.
    const juce::Colour off (0xffc0c4d0), on (0xff07120d);

    struct Case
    {
        int height;
        bool toggled;
        std::optional<double> litAmt, fontSize;
        bool highlighted;
        juce::Colour colour;
        float size;
    };

    // A set litAmt decides the colour even over the toggle state. Hover brightens the text at
    // litAmt 0.49 but not at 0.6. A fontSize of zero or below is ignored, so size follows height
    // (20 gives 10, 24 gives 12, 40 gives 13), while 17 overrides it.
    const Case cases[] = {
        { 20, false, {}, {}, false, off, 10.0f },
        { 40, true, {}, {}, false, on, 13.0f },
        { 24, false, {}, {}, true, off.brighter(), 12.0f }, // hover brightens an unlit key
        { 24, false, 0.6, {}, true, off.interpolatedWith (on, 0.6f), 12.0f }, // but not a lit one
        { 24, true, 0.49, {}, true, off.interpolatedWith (on, 0.49f).brighter(), 12.0f }, // the property wins over the toggle
        { 20, false, {}, 0.0, false, off, 10.0f },
        { 20, false, {}, -3.0, false, off, 10.0f },
        { 20, false, {}, 17.0, false, off, 17.0f },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("GO");
        button.setSize (60, c.height);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        if (c.litAmt)
            button.getProperties().set ("litAmt", *c.litAmt);
        if (c.fontSize)
            button.getProperties().set ("fontSize", *c.fontSize);

        auto image = uitest::makeCanvas (60, c.height);
        RecordingRenderer context (image);
        {
            juce::Graphics g (context);
            lf.drawButtonText (g, button, c.highlighted, false);
        }

        // "GO" gives two glyphs, and every one must carry the same fill colour and plain-weight
        // font.
        ASSERT_EQ (context.glyphs.size(), 2u) << c.height;
        for (const auto& glyph : context.glyphs)
        {
            EXPECT_EQ (glyph.fill.colour, c.colour) << "height " << c.height << ", highlighted " << c.highlighted;
            EXPECT_FLOAT_EQ (glyph.font.getHeight(), c.size) << "height " << c.height;
            EXPECT_FALSE (glyph.font.isBold());
        }
    }
}

TEST_F (HardwareLookAndFeelTest, TextButtonIsAKeyLitByItsOnColour)
{
    juce::TextButton button ("GO");
    button.setSize (80, 30);
    button.setColour (juce::TextButton::buttonOnColourId, ui::morphColour);
    button.getProperties().set ("litAmt", 0.7);

    const auto viaLookAndFeel = render (80, 30, [&] (juce::Graphics& g)
                                        { lf.drawButtonBackground (g, button, juce::Colours::red, true, false); });
    const auto face = render (80, 30, [] (juce::Graphics& g)
                              { ui::drawButtonFace (g, { 0, 0, 80, 30 }, 0.7f, ui::morphColour, true, false); });
    EXPECT_TRUE (uitest::sameImage (viaLookAndFeel, face));
}

TEST_F (HardwareLookAndFeelTest, ToggleSwitchKnobSlidesWithTheLight)
{
    // Renders one toggle; litAmt, when given, takes the place of the toggle state.
    auto toggle = [this] (std::optional<double> litAmt, bool on)
    {
        juce::ToggleButton button ("Sync");
        button.setSize (120, 30);
        button.setToggleState (on, juce::dontSendNotification);
        if (litAmt)
            button.getProperties().set ("litAmt", *litAmt);
        return render (120, 30, [&] (juce::Graphics& g)
                       { lf.drawToggleButton (g, button, false, false); });
    };

    // Height 30: the pill spans x 5..43, y 6..24; the 14-pixel knob sits at x 7 (off) or 27 (on).
    const auto off = toggle ({}, false), on = toggle ({}, true);
    EXPECT_TRUE (uitest::sameImage (toggle (0.0, true), off));
    // litAmt above 1 is drawn as fully on, so 3.0 with the toggle off still matches the plain on
    // switch.
    EXPECT_TRUE (uitest::sameImage (toggle (1.0, false), on));
    EXPECT_TRUE (uitest::sameImage (toggle (3.0, false), on));

    // A knob pixel is greyish (red and green within 12) and not near black. A lit pill pixel has
    // green more than 60 above red.
    auto isKnob = [] (juce::Colour p)
    { return std::abs (p.getRed() - p.getGreen()) < 12 && p.getRed() > 30; };
    auto isGreen = [] (juce::Colour p)
    { return p.getGreen() > p.getRed() + 60; };
    // Scans only columns 0 to 44, where the pill lies, so the label text cannot count as green.
    auto anyGreen = [&isGreen] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < 45; ++x)
                if (isGreen (image.getPixelAt (x, y)))
                    return true;
        return false;
    };

    // At 0.004 or less the pill stays dark.
    EXPECT_FALSE (anyGreen (toggle (0.004, true)));
    // litAmt 0.3 lights the pill even with the toggle off.
    EXPECT_TRUE (anyGreen (toggle (0.3, false)));

    // Off, the knob covers x 7 to 21, so x 14 is knob and x 35 is bare, dark pill.
    EXPECT_TRUE (isKnob (off.getPixelAt (14, 15)));
    EXPECT_FALSE (isKnob (off.getPixelAt (35, 15)));
    EXPECT_FALSE (isGreen (off.getPixelAt (35, 15)));

    // On, the knob covers x 27 to 41, and the pill's left side at x 13 is lit green.
    EXPECT_TRUE (isKnob (on.getPixelAt (34, 15)));
    EXPECT_TRUE (isGreen (on.getPixelAt (13, 15)));
}

TEST_F (HardwareLookAndFeelTest, RotarySliderIsBipolarOnlyForARangeSymmetricAboutZero)
{
    struct Case
    {
        double minimum, maximum, value;
        bool bipolar;
    };

    // Only ranges with minimum equal to minus maximum are bipolar. For -24..24 at 6, pos is (6 +
    // 24) / 48 = 0.625. For -12..24 at 6, pos is 18 / 36 = 0.5, yet the knob is still unipolar.
    const Case cases[] = {
        { -24.0, 24.0, 6.0, true },
        { -0.5, 0.5, 0.2, true },
        { 0.0, 1.0, 0.2, false },
        { -12.0, 24.0, 6.0, false },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setRange (c.minimum, c.maximum);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setColour (juce::Slider::rotarySliderFillColourId, ui::accentColourB);
        const auto pos = (float) slider.valueToProportionOfLength (c.value);

        const auto viaLookAndFeel = render (80, 80, [&] (juce::Graphics& g)
                                            { lf.drawRotarySlider (g, 10, 10, 60, 60, pos, 0.0f, 1.0f, slider); });
        const auto expected = render (80, 80, [&] (juce::Graphics& g)
                                      { ui::drawKnob (g, { 10, 10, 60, 60 }, pos, ui::accentColourB, c.bipolar); });
        EXPECT_TRUE (uitest::sameImage (viaLookAndFeel, expected)) << c.minimum << ".." << c.maximum;
    }
}

namespace
{
// Copies of the recorded fills and glyphs, so they outlive the renderer and canvas they came from.
struct LinearDrawing
{
    std::vector<RecordingRenderer::PathFill> fills;
    std::vector<RecordingRenderer::Glyph> glyphs;
};

LinearDrawing drawLinear (juce::LookAndFeel& lf, juce::Slider& slider, int width = 160, int height = 40)
{
    auto image = uitest::makeCanvas (width, height);
    RecordingRenderer context (image);
    {
        juce::Graphics g (context);
        // The value's proportion in pixels along the full width: 0.5 on a 0..1 range at width 160
        // gives 80, and the minimum gives 0.
        const auto pos = (float) (slider.valueToProportionOfLength (slider.getValue()) * width);
        lf.drawLinearSlider (g, 0, 0, width, height, pos, 0.0f, (float) width, juce::Slider::LinearHorizontal, slider);
    }
    return { context.pathFills, context.glyphs };
}

bool filledIn (const LinearDrawing& d, juce::Colour colour)
{
    // Matches only solid-colour fills of exactly this colour, alpha included; gradient fills never
    // match.
    return std::any_of (d.fills.begin(), d.fills.end(), [colour] (const auto& f)
                        { return f.fill.isColour() && f.fill.colour == colour; });
}
} // namespace

TEST_F (HardwareLookAndFeelTest, OnlyAComponentIdOfExactlyBpmMakesATempoScreen)
{
    // The match is exact and case-sensitive: a different case, a trailing space, a suffix or an
    // empty ID all give an ordinary slider.
    const std::pair<const char*, bool> cases[] = { { "bpm", true }, { "BPM", false }, { "Bpm", false }, { "bpm ", false }, { "bpm2", false }, { "", false } };

    for (const auto& [id, isScreen] : cases)
    {
        juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        slider.setRange (20.0, 300.0, 1.0);
        slider.setValue (120.0, juce::dontSendNotification);
        slider.setComponentID (id);

        // The screen writes its number; the ordinary slider draws no text.
        EXPECT_EQ (! drawLinear (lf, slider).glyphs.empty(), isScreen) << "'" << id << "'";
    }
}

TEST_F (HardwareLookAndFeelTest, TempoScreenDimsWhenDisabledAndShowsItsPosition)
{
    const auto digitColour = ui::ledColour.brighter (0.35f);
    EXPECT_EQ (digitColour, juce::Colour (0xff4dcba1));

    for (const bool enabled : { true, false })
    {
        juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        slider.setComponentID ("bpm");
        slider.setRange (20.0, 300.0, 1.0);
        slider.setValue (20.0, juce::dontSendNotification);
        slider.textFromValueFunction = [] (double v)
        { return juce::String (juce::roundToInt (v)) + " BPM"; };
        slider.setEnabled (enabled);

        const auto drawing = drawLinear (lf, slider);
        // In both states the unit text is drawn at four fifths of the digits' alpha: 204 = 0.8 ×
        // 255 and 112 = 0.8 × 140.
        const juce::uint8 digitAlpha = enabled ? 255 : 140, unitAlpha = enabled ? 204 : 112;

        int digits = 0, units = 0;
        for (const auto& glyph : drawing.glyphs)
        {
            EXPECT_TRUE (glyph.font.isBold());
            // The 18-high glyphs are the number. Every other glyph must be 10 high, and three of
            // them are counted, one per letter of "BPM".
            if (glyph.font.getHeight() == 18.0f)
            {
                ++digits;
                EXPECT_EQ (glyph.fill.colour, digitColour.withAlpha (digitAlpha)) << enabled;
            }
            else
            {
                ++units;
                EXPECT_EQ (glyph.font.getHeight(), 10.0f);
                EXPECT_EQ (glyph.fill.colour, digitColour.withAlpha (unitAlpha)) << enabled;
            }
        }
        EXPECT_EQ (digits, 2); // "20", without its " BPM"
        EXPECT_EQ (units, 3);

        // At the minimum tempo the position bar keeps 2 pixels.
        const auto bar = std::find_if (drawing.fills.begin(), drawing.fills.end(), [&] (const auto& f)
                                       { return f.fill.isColour() && f.fill.colour == digitColour.withAlpha (digitAlpha); });
        ASSERT_NE (bar, drawing.fills.end());
        // At the minimum tempo the bar still has width 2, with its top at y 35 of the 40-high
        // canvas.
        EXPECT_FLOAT_EQ (bar->bounds.getWidth(), 2.0f);
        EXPECT_FLOAT_EQ (bar->bounds.getY(), 35.0f);
    }
}

TEST_F (HardwareLookAndFeelTest, LinearSliderFillKeepsItsTrackColourUnlessNearlyTransparent)
{
    // A track alpha of 39 out of 255 or less falls back to ledColour. From 40 up the track colour
    // is used unchanged, as with 0x8c (140).
    const std::pair<juce::Colour, juce::Colour> cases[] = {
        { juce::Colours::transparentBlack, ui::ledColour },
        { ui::morphColour.withAlpha ((juce::uint8) 39), ui::ledColour },
        { ui::morphColour.withAlpha ((juce::uint8) 40), ui::morphColour.withAlpha ((juce::uint8) 40) },
        { ui::accentColourA.withAlpha ((juce::uint8) 0x8c), ui::accentColourA.withAlpha ((juce::uint8) 0x8c) },
    };

    for (const auto& [track, fill] : cases)
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.5, juce::dontSendNotification);
        slider.setColour (juce::Slider::trackColourId, track);
        EXPECT_TRUE (filledIn (drawLinear (lf, slider), fill)) << track.toDisplayString (true);
    }
}

TEST_F (HardwareLookAndFeelTest, PopupSectionHeaderHasAVioletToCyanRuleAndABoldName)
{
    auto image = uitest::makeCanvas (200, 30);
    RecordingRenderer context (image);
    {
        juce::Graphics g (context);
        lf.drawPopupMenuSectionHeader (g, { 0, 0, 200, 30 }, "Static");
    }

    // Left of the rule is violet (red above green) and right is cyan (green above red). At x 5
    // nothing is drawn, so the rule starts further in.
    const auto left = image.getPixelAt (12, 4), right = image.getPixelAt (187, 4);
    EXPECT_GT (left.getRed(), left.getGreen());
    EXPECT_GT (right.getGreen(), right.getRed());
    EXPECT_EQ (image.getPixelAt (5, 4).getAlpha(), 0);

    // "Static" is six glyphs, and the first stands for the name's colour, height and bold weight.
    ASSERT_EQ (context.glyphs.size(), 6u);
    EXPECT_EQ (context.glyphs[0].fill.colour, ui::textColour);
    EXPECT_FLOAT_EQ (context.glyphs[0].font.getHeight(), 13.5f);
    EXPECT_TRUE (context.glyphs[0].font.isBold());
}

TEST_F (HardwareLookAndFeelTest, FontHeights)
{
    juce::TextButton button;
    juce::ComboBox box;
    juce::Label label;

    // Button fonts grow with height but less than in proportion: 20 gives 12.4, 40 gives 16.5.
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 20).getHeight(), 12.4f);
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 40).getHeight(), 16.5f);
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 14.5f);
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 16.0f);

    label.setSize (50, 20);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 14.4f);
    label.setSize (50, 30);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 15.5f);

    // A label that states its size keeps its own font (the value labels); 0 counts as unstated.
    label.setFont (juce::Font (20.0f).boldened());
    // With fontSize set, the label's own bold font is kept and only its height changes to 12.
    label.getProperties().set ("fontSize", 12.0);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 12.0f);
    EXPECT_TRUE (lf.getLabelFont (label).isBold());
    // Zero counts as unset, so the height-based, non-bold font for height 30 comes back.
    label.getProperties().set ("fontSize", 0.0);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 15.5f);
    EXPECT_FALSE (lf.getLabelFont (label).isBold());
}
