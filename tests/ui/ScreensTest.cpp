/*
 * Checks the stateless drawing helpers used on the instrument's screens: the segmented level
 * meter, screen glass and tint, the piano keyboard strip with its lit keys, the embedded logo and
 * its per-size cache, and KeyboardStripCache. Most tests draw into a fresh image through
 * uitest::render and probe pixels at positions worked out from the layout. The keyboard tests
 * share strip(), which lays out 52 white keys exactly 20 wide, so key positions can be computed.
 * The cache tests compare image pixel-data identity to tell reuse from rebuilding.
 */
#include "ui/Screens.h"
#include "resources/UiResources.h"
#include "tests/ui/ControlTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/KeyboardStrip.h"
#include "ui/Logo.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <set>

using uitest::render;

TEST (LevelMeter, LightsSegmentsFromTheBottomInTheirColours)
{
    struct Case
    {
        float level;
        int lit;
    };

    // Any level above zero lights at least one segment (0.0001 lights one). Levels at or below
    // zero light none, and any level of 1 or more lights all 12, however large.
    const Case cases[] = { { -0.5f, 0 }, { 0.0f, 0 }, { 0.0001f, 1 }, { 0.5f, 6 }, { 0.8f, 10 }, { 1.0f, 12 }, { 1.5f, 12 }, { 1.0e30f, 12 } };

    // 150 high: inner area 144, segments (144 - 22) / 12 high with 2-pixel gaps.
    const float segmentHeight = (144.0f - 22.0f) / 12.0f;

    for (const auto& c : cases)
    {
        const auto image = render (20, 150, [&c] (juce::Graphics& g)
                                   { ui::drawLevelMeter (g, { 0, 0, 20, 150 }, c.level); });

        for (int i = 0; i < 12; ++i)
        {
            // Counting from the bottom, segments 0 to 8 use the play colour, 9 and 10 the morph
            // colour, and 11 the alert colour; unlit segments are the dark 0xff1e2733.
            const auto expected = i >= c.lit ? juce::Colour (0xff1e2733)
                                  : i < 9    ? ui::playColour
                                  : i < 11   ? ui::morphColour
                                             : ui::alertColour;
            // Segment i's centre, counted up from the inner bottom at 3 + 144 and stepping over i
            // gaps: segment 0 is probed at row 141, segment 11 at row 8.
            const auto centreY = 3.0f + 144.0f - ((float) i + 0.5f) * segmentHeight - 2.0f * (float) i;
            EXPECT_EQ (juce::Colour (image.getPixelAt (10, (int) centreY)), expected) << "level " << c.level << ", segment " << i;
        }
    }
}

// At these heights, all 28 or under, the meter must keep every pixel inside its rectangle and draw
// no segments at all.
TEST (LevelMeter, TooShortForItsSegmentsDrawsOnlyItsCase)
{
    for (const auto height : { 28.0f, 27.5f, 20.0f, 7.0f })
    {
        auto draw = [height] (float level)
        {
            return render (20, 100, [=] (juce::Graphics& g)
                           { ui::drawLevelMeter (g, { 0, 40, 20, height }, level); });
        };

        const auto full = draw (1.0f);

        for (int y = 0; y < 100; ++y)
        {
            // Rows inside the meter's rectangle are skipped; only what lies outside must be
            // untouched.
            if (y >= 40 && (float) y < 40.0f + height)
                continue;

            for (int x = 0; x < 20; ++x)
                ASSERT_EQ (full.getPixelAt (x, y).getAlpha(), 0) << "height " << height << " at " << x << ", " << y;
        }

        // No segment inside either, lit or not.
        EXPECT_TRUE (uitest::sameImage (full, draw (0.0f))) << "height " << height;
    }
}

TEST (Screen, GlassDrawsAScanLineEveryThirdRow)
{
    const auto image = render (100, 80, [] (juce::Graphics& g)
                               { ui::drawScreenGlass (g, { 0, 10, 100, 54 }); });

    int lines = 0;
    for (int row = 0; row < 80; ++row)
    {
        // The glass spans rows 10 to 63 and marks every third row from its top, giving rows 10, 13
        // and so on up to 61: 18 lines.
        const bool expected = row >= 10 && row < 64 && (row - 10) % 3 == 0;
        EXPECT_EQ (image.getPixelAt (50, row).getAlpha() > 0, expected) << "row " << row;
        lines += image.getPixelAt (50, row).getAlpha() > 0 ? 1 : 0;
    }
    EXPECT_EQ (lines, 18);
    EXPECT_EQ (image.getPixelAt (0, 10).getAlpha(), 0); // inside the rounded corner's clip
}

TEST (Screen, IsADarkerTintLighterAtTheTop)
{
    const auto image = render (120, 60, [] (juce::Graphics& g)
                               { ui::drawScreen (g, { 0, 0, 120, 60 }, ui::ledColour); });

    // Probed at x 100, away from the left edge, so both samples fall inside the screen's face.
    const auto top = image.getPixelAt (100, 4), bottom = image.getPixelAt (100, 55);
    EXPECT_EQ (top.getAlpha(), 255);
    EXPECT_GT (top.getGreen(), bottom.getGreen());
    EXPECT_GT (top.getGreen(), top.getRed()); // still the tint's hue
    EXPECT_LT (top.getGreen(), 80); // but dark
}

TEST (KeyboardStrip, BlackKeysAreTheFivePitchClassesInEveryOctave)
{
    const std::set<int> black { 1, 3, 6, 8, 10 };
    // C++ % keeps the dividend's sign, so adding 12 and taking % 12 again maps negative notes to
    // pitch classes 0 to 11: -11 becomes 1.
    for (int note = -25; note <= 140; ++note)
        EXPECT_EQ (ui::isBlackKey (note), black.count (((note % 12) + 12) % 12) == 1) << note;

    EXPECT_TRUE (ui::isBlackKey (-11)); // pitch class 1
    EXPECT_FALSE (ui::isBlackKey (-12));
}

TEST (KeyboardStrip, KeyPathHasSquareTopAndRoundedBottomCorners)
{
    // Points just inside the top corners must be covered, points just inside the bottom corners
    // must not, and the bottom edge's middle must be covered.
    const auto key = ui::makeKeyPath ({ 10, 10, 20, 60 }, 4);
    EXPECT_EQ (key.getBounds(), juce::Rectangle<float> (10, 10, 20, 60));
    EXPECT_TRUE (key.contains (10.2f, 10.2f));
    EXPECT_TRUE (key.contains (29.8f, 10.2f));
    EXPECT_FALSE (key.contains (10.3f, 69.7f));
    EXPECT_FALSE (key.contains (29.7f, 69.7f));
    EXPECT_TRUE (key.contains (20.0f, 69.7f));

    // The radius is limited to half the key: a 2-pixel key is rounded by 1.
    const auto thin = ui::makeKeyPath ({ 0, 0, 2, 60 }, 4);
    EXPECT_EQ (thin.getBounds(), juce::Rectangle<float> (0, 0, 2, 60));
    EXPECT_TRUE (thin.contains (1.0f, 59.5f));
}

namespace
{
// A strip whose white keys are 20 wide and 100 high: the first key, A0, spans x 4..23.
juce::Image strip (const std::function<float (int)>& litLevel, juce::Colour colour = juce::Colours::red)
{
    // 52 white keys at 20 each plus 8 pixels of case, 4 on each side, which puts A0 at x 4.
    return render (8 + 52 * 20, 108, [&] (juce::Graphics& g)
                   { ui::drawKeyboardStrip (g, { 0, 0, 8 + 52 * 20, 108 }, litLevel, colour); });
}

// Light is red by default, so a pixel counts as lit when red leads green by more than 25.
bool tinted (juce::Colour p)
{
    return p.getRed() > p.getGreen() + 25;
}
} // namespace

TEST (KeyboardStrip, AsksForEveryPianoKeyAndDrawsOnlyTheCaseWhenTooNarrow)
{
    std::set<int> asked;
    // The callback records every note it is asked about. The 88 piano keys are notes 21 (A0) to
    // 108.
    strip ([&asked] (int note)
           { asked.insert (note); return 0.0f; });
    EXPECT_EQ (asked.size(), 88u);
    EXPECT_EQ (*asked.begin(), 21);
    EXPECT_EQ (*asked.rbegin(), 108);

    // Eight pixels is exactly the case around the keys, so at width 8 there is no room for keys
    // and the level callback is never called; one more pixel is enough.
    for (const auto& [width, keysDrawn] : { std::pair { 8.0f, false }, { 9.0f, true } })
    {
        int calls = 0;
        render (10, 40, [&] (juce::Graphics& g)
                { ui::drawKeyboardStrip (
                      g, { 0, 0, width, 40 }, [&calls] (int)
                      { ++calls; return 0.0f; },
                      ui::ledColour); });
        EXPECT_EQ (calls > 0, keysDrawn) << width;
    }
}

TEST (KeyboardStrip, SoundingKeyRisesFromTheBottomByItsLevelAtLeastFifteenPercent)
{
    struct Case
    {
        float level;
        int litRow, darkRow;
    };

    // Key A0 spans rows 4..104: at 0.2 its light starts at row 84, at 0.1 (floored to 0.15) at 89.
    const Case cases[] = { { 0.2f, 92, 80 }, { 0.1f, 93, 86 } };

    for (const auto& c : cases)
    {
        const auto image = strip ([&c] (int note)
                                  { return note == 21 ? c.level : 0.0f; });
        // Row 100, near the key's bottom, is lit at any level.
        EXPECT_TRUE (tinted (image.getPixelAt (10, 100))) << c.level;
        EXPECT_TRUE (tinted (image.getPixelAt (10, c.litRow))) << c.level;
        EXPECT_FALSE (tinted (image.getPixelAt (10, c.darkRow))) << c.level;
    }
}

TEST (KeyboardStrip, FullyLitFaceFromLevel0999)
{
    // 0.999 is the threshold for the full face. Just below it, at 0.998, the light still rises and
    // fades toward the top.
    const auto almost = strip ([] (int note)
                               { return note == 21 ? 0.998f : 0.0f; });
    const auto full = strip ([] (int note)
                             { return note == 21 ? 0.999f : 0.0f; });

    // Near the top, the rising light has faded out; the fully lit face is the colour throughout.
    EXPECT_FALSE (tinted (almost.getPixelAt (10, 6)));
    EXPECT_TRUE (tinted (full.getPixelAt (10, 6)));
    EXPECT_GT (full.getPixelAt (10, 50).getRed(), 200);
}

TEST (KeyboardStrip, OnlyLitKeysGlow)
{
    const auto dark = strip ([] (int)
                             { return 0.0f; });
    // Negative levels draw the same image as zero.
    EXPECT_TRUE (uitest::sameImage (strip ([] (int)
                                           { return -1.0f; }),
                                    dark));

    // A lit key's glow spills onto the case above it and onto its neighbour.
    const auto whiteLit = strip ([] (int note)
                                 { return note == 60 ? 0.5f : 0.0f; });
    const auto blackLit = strip ([] (int note)
                                 { return note == 61 ? 0.5f : 0.0f; });
    // C4 is white key 23: x 464..483.
    EXPECT_FALSE (tinted (dark.getPixelAt (473, 2)));
    // Row 2 is the case above the keys, so tint there can only come from the glow.
    EXPECT_TRUE (tinted (whiteLit.getPixelAt (473, 2)));
    // C#4 sits at the boundary between C4 and D4, so its glow reaches x 484, the first column of
    // D4. x 300 is far from both keys and must stay dark.
    EXPECT_TRUE (tinted (blackLit.getPixelAt (484, 2)));
    EXPECT_FALSE (tinted (blackLit.getPixelAt (300, 2)));
}

TEST (Logo, EmbeddedWordmarkIsAWideGradientOnTransparency)
{
    // Decodes the PNG embedded in the binary resources.
    const auto logo = juce::ImageFileFormat::loadFrom (UiResources::logo_png, (size_t) UiResources::logo_pngSize);
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 2113);
    EXPECT_EQ (logo.getHeight(), 512);
    EXPECT_TRUE (logo.hasAlphaChannel());
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0);

    // The letters run from violet on the left to cyan on the right.
    auto averageOpaque = [&logo] (int fromX, int toX)
    {
        double red = 0, blue = 0, green = 0;
        int n = 0;
        for (int y = 0; y < logo.getHeight(); y += 4)
            for (int x = fromX; x < toX; x += 4)
                if (const auto p = logo.getPixelAt (x, y); p.getAlpha() == 255)
                {
                    red += p.getRed(), green += p.getGreen(), blue += p.getBlue();
                    ++n;
                }
        // At least 100 samples keep the average meaningful and guard against dividing by zero.
        EXPECT_GT (n, 100);
        // The sums are divided by the sample count and by 255 to give floats in 0..1.
        return juce::Colour::fromFloatRGBA ((float) (red / n / 255), (float) (green / n / 255), (float) (blue / n / 255), 1.0f);
    };

    const auto left = averageOpaque (0, 500), right = averageOpaque (1613, 2113);
    EXPECT_GT (left.getRed(), left.getGreen()); // violet
    EXPECT_GT (right.getGreen(), right.getRed()); // cyan
}

TEST (Logo, IsCachedPerSizeAndPlacedByTheAreasWidth)
{
    const auto logo = juce::ImageFileFormat::loadFrom (UiResources::logo_png, (size_t) UiResources::logo_pngSize);

    // The logo is redrawn into a fresh 200 x 80 image each time, so only the placement and the
    // shared cache carry over between calls.
    auto draw = [&logo] (juce::Rectangle<int> area)
    {
        return render (200, 80, [&logo, area] (juce::Graphics& g)
                       { ui::drawLogo (g, logo, area); });
    };

    // 87 wide: 21 high, cached at three times that plus the shadow's margins, drawn into
    // (14, 12, 99, 33) with its top at y = 18.
    const auto image = draw ({ 20, 12, 87, 34 });
    const auto cached = ui::getCachedLogoImage();
    ASSERT_TRUE (cached.isValid());
    // 3 × 87 + 36 = 297 and 3 × 21 + 36 = 99: three times the drawn size plus 12 pixels of shadow
    // margin on each axis at that scale.
    EXPECT_EQ (cached.getWidth(), 297);
    EXPECT_EQ (cached.getHeight(), 99);

    const juce::Rectangle<int> drawnInto (14, 12, 99, 33);
    bool insideDrawn = false;
    // Every non-transparent pixel must lie within the drawn rectangle, and at least one must
    // exist.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                ASSERT_TRUE (drawnInto.contains (x, y)) << x << ", " << y;
                insideDrawn = true;
            }
    EXPECT_TRUE (insideDrawn);

    // The same size again reuses the cache; another width rebuilds it.
    draw ({ 20, 12, 87, 50 });
    // Identical pixel data means the cached image object was reused. The area's height changed
    // from 34 to 50, but the width, which sets the size, did not.
    EXPECT_EQ (ui::getCachedLogoImage().getPixelData(), cached.getPixelData());
    draw ({ 0, 0, 120, 30 });
    EXPECT_NE (ui::getCachedLogoImage().getPixelData(), cached.getPixelData());
    // A width of 120 rebuilds the cache at 3 × 120 plus the same 36 of margins.
    EXPECT_EQ (ui::getCachedLogoImage().getWidth(), 3 * 120 + 36);

    // A null logo, or one too small to have a height, draws nothing and keeps the cache.
    const auto kept = ui::getCachedLogoImage().getPixelData();
    EXPECT_TRUE (uitest::isBlank (render (50, 50, [] (juce::Graphics& g)
                                          { ui::drawLogo (g, {}, { 0, 0, 40, 20 }); })));
    // Width 2 gives a height under one pixel for this aspect ratio, so nothing is drawn.
    EXPECT_TRUE (uitest::isBlank (draw ({ 0, 0, 2, 30 })));
    EXPECT_EQ (ui::getCachedLogoImage().getPixelData(), kept);
}

TEST (KeyboardStrip, CachedStripDrawsTheSamePixelsAsDrawingItAfresh)
{
    struct State
    {
        juce::Rectangle<float> rect;
        std::vector<std::pair<int, float>> lit; // note and level
        juce::Colour colour;
    };

    const juce::Rectangle<float> panel { 0, 30, 251, 38 }, wider { 6, 12, 300, 38 };
    // The states run in order through one cache, so each checks how the cache copes with the
    // change from the previous one: new lit keys, a new colour, a new size, and back to nothing
    // lit.
    const State states[] = {
        { panel, {}, ui::accentColourA },
        { panel, { { 60, 0.2f } }, ui::accentColourA },
        { panel, { { 61, 0.999f } }, ui::accentColourA },
        { panel, { { 60, 0.5f } }, ui::accentColourB }, // the same key in the other colour
        { panel, { { 21, 0.999f } }, ui::accentColourB }, // glows cut at the layer's edge
        { panel, { { 22, 0.6f } }, ui::accentColourB },
        { panel, { { 108, 0.4f } }, ui::accentColourA },
        { wider, { { 106, 0.3f } }, ui::accentColourA }, // resized
        { wider, { { 64, 0.7f }, { 66, 0.7f } }, ui::accentColourA }, // two keys: drawn afresh
        { panel, {}, ui::accentColourB },
    };

    // A panel behind the strip that is not one flat colour, to show what the strip leaves through.
    const auto backdrop = [] (juce::Graphics& g)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff30343c), 0, 0, juce::Colour (0x80a0a4b0), 320, 90, false));
        g.fillAll();
    };

    ui::KeyboardStripCache cache;
    for (const auto& s : states)
    {
        // Returns the listed level for a lit note and zero for every other note.
        const auto level = [&s] (int note)
        {
            for (const auto& [n, l] : s.lit)
                if (n == note)
                    return l;
            return 0.0f;
        };

        // The reference drawn without the cache, over the same backdrop.
        const auto fresh = render (320, 90, [&] (juce::Graphics& g)
                                   { backdrop (g); ui::drawKeyboardStrip (g, s.rect, level, s.colour); });
        // The first pass draws right after a state change and the second draws the same state
        // again, so both updating and reusing the cache are compared against the fresh drawing.
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto cached = render (320, 90, [&] (juce::Graphics& g)
                                        { backdrop (g); cache.draw (g, s.rect, level, s.colour); });
            // Differences of one channel step are allowed for rounding when the cached layers are
            // composited.
            EXPECT_LE (uitest::maxChannelDifference (cached, fresh), 1) << s.rect.toString() << ", " << s.lit.size() << " lit, first " << (s.lit.empty() ? -1 : s.lit[0].first) << ", pass " << pass;
        }
    }

    // On a display at twice the scale the keys stay sharp.
    const auto level = [] (int note)
    { return note == 60 ? 0.5f : 0.0f; };
    const auto scaled = [&] (bool useCache)
    {
        // Everything is drawn through a 2× transform into a 640 x 180 image, so a cache drawn at
        // the unscaled size would show up as blurred keys.
        return render (640, 180, [&] (juce::Graphics& g)
                       {
                           g.addTransform (juce::AffineTransform::scale (2.0f));
                           backdrop (g);
                           if (useCache)
                               cache.draw (g, panel, level, ui::accentColourA);
                           else
                               ui::drawKeyboardStrip (g, panel, level, ui::accentColourA); });
    };
    EXPECT_LE (uitest::maxChannelDifference (scaled (true), scaled (false)), 1);
}
