#include "tests/ui/ControlTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DrawingPrimitives.h"
#include "ui/Geometry.h"
#include "ui/Palette.h"
#include "ui/render/BlurredMask.h"

#include <gtest/gtest.h>

namespace
{
// The glow as the framework's drop shadow draws it: the shape filled white into a padded layer,
// blurred by juce::DropShadow.
void referenceGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius)
{
    const auto ib = path.getBounds().getSmallestIntegerContainer();
    const int pad = radius + 2;
    juce::Image layer (juce::Image::ARGB, ib.getWidth() + 2 * pad, ib.getHeight() + 2 * pad, true);
    {
        juce::Graphics lg (layer);
        lg.setColour (juce::Colours::white);
        lg.fillPath (path, juce::AffineTransform::translation ((float) (pad - ib.getX()), (float) (pad - ib.getY())));
    }
    g.saveState();
    g.addTransform (juce::AffineTransform::translation ((float) (ib.getX() - pad), (float) (ib.getY() - pad)));
    juce::DropShadow (colour, radius, {}).drawForImage (g, layer);
    g.restoreState();
}
} // namespace

TEST (GlowCache, PaintsTheDropShadowsPixelsAndKeepsThemAcrossColoursAndMoves)
{
    const auto key = ui::roundedRectPath ({ 13.5f, 9.25f, 90.0f, 20.0f }, 4.0f);
    const auto thumb = ui::roundedRectPath ({ 60.5f, 1.0f, 3.0f, 42.0f }, 2.0f);

    ui::GlowCache cache;
    struct Paint
    {
        const juce::Path* path;
        juce::Colour colour;
        int radius;
    };
    // The same shape in fading colours, then a new radius, then a new shape: each paint must look
    // as the uncached glow would.
    const Paint paints[] = {
        { &key, ui::morphColour.withAlpha (0.45f), 11 },
        { &key, ui::morphColour.withAlpha (0.18f), 11 },
        { &key, ui::ledColour.withAlpha (0.5f), 11 },
        { &key, ui::ledColour.withAlpha (0.5f), 5 },
        { &thumb, ui::morphColour.withAlpha (0.7f), 8 },
        { &key, ui::morphColour.withAlpha (0.3f), 11 },
    };

    for (const auto& p : paints)
    {
        const auto cached = uitest::render (140, 60, [&] (juce::Graphics& g)
                                            { cache.draw (g, *p.path, p.colour, p.radius); });
        const auto plain = uitest::render (140, 60, [&] (juce::Graphics& g)
                                           { ui::drawGlow (g, *p.path, p.colour, p.radius); });
        const auto reference = uitest::render (140, 60, [&] (juce::Graphics& g)
                                               { referenceGlow (g, *p.path, p.colour, p.radius); });

        EXPECT_LE (uitest::maxChannelDifference (cached, plain), 1);
        EXPECT_EQ (uitest::maxChannelDifference (plain, reference), 0);
        EXPECT_FALSE (uitest::isBlank (cached));
    }
}

TEST (GlowCache, SkipsAGlowTooLargeToRender)
{
    ui::GlowCache cache;
    const auto wide = ui::roundedRectPath ({ 0.0f, 0.0f, 4000.0f, 20.0f }, 4.0f);
    const auto image = uitest::render (50, 50, [&] (juce::Graphics& g)
                                       { cache.draw (g, wide, juce::Colours::white, 60); });
    EXPECT_TRUE (uitest::isBlank (image));
}

// A screen's text glows again and again: kept, its glow is drawGlow's to the bit over any backdrop,
// when first drawn and when copied, on plain and scaled displays, also after others pushed in.
TEST (GlowCache, RecentGlowsAreDrawGlowsPixels)
{
    const auto backdrop = [] (juce::Graphics& g)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkslategrey, 0.0f, 0.0f, juce::Colours::orange.withAlpha (0.8f), 140.0f, 60.0f, false));
        g.fillAll();
    };
    juce::Path textOutline;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (18.0f), "C#4", 20.3f, 40.0f);
    glyphs.createPath (textOutline);
    const juce::Path text = textOutline;
    const auto key = ui::roundedRectPath ({ 13.5f, 9.25f, 90.0f, 20.0f }, 4.0f);

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
        for (int round = 0; round < 2; ++round)
            for (const juce::Path* path : { &text, &key })
                for (const auto colour : { ui::ledColour.withAlpha (0.6f), ui::accentColourB.withAlpha (0.6f) })
                {
                    SCOPED_TRACE ("scale " + juce::String (scale) + ", round " + juce::String (round));
                    const auto paint = [&] (bool kept)
                    {
                        return uitest::render ((int) (140 * scale), (int) (60 * scale), [&] (juce::Graphics& g)
                                               {
                            g.addTransform (juce::AffineTransform::scale (scale));
                            backdrop (g);
                            if (kept)
                                ui::drawRecentGlow (g, *path, colour, 7);
                            else
                                ui::drawGlow (g, *path, colour, 7); });
                    };
                    EXPECT_TRUE (uitest::sameImage (paint (true), paint (false)));
                }
}

// A mask filled through on a display of twice the density is drawn by rows instead of by the
// renderer: over any pixels, through any one rectangle, at any place and size, in any colour, the
// pixels are the renderer's.
TEST (GlowCache, AMaskFilledByRowsIsTheRenderersFill)
{
    // At one and at two pixels per unit, each drawn by its own rows where it can.
    const std::pair<float, bool (*) (juce::Graphics&, const juce::Image&, juce::Point<int>, juce::Colour)> cases[] = {
        { 1.0f, ui::fillMaskAtOne }, { 2.0f, ui::fillMaskAtTwice }
    };

    for (const auto& [scale, fillByRows] : cases)
    {
        juce::Random random (26);
        int byRowsCount = 0;
        for (int round = 0; round < 300; ++round)
        {
            SCOPED_TRACE ("scale " + juce::String (scale) + ", round " + juce::String (round));
            // Few levels, so that runs of equal alpha come up; sizes down to a single pixel.
            const auto w = 1 + random.nextInt (24), h = 1 + random.nextInt (24);
            juce::Image mask (juce::Image::SingleChannel, w, h, true);
            const auto levels = 1 + random.nextInt (5);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    mask.setPixelAt (x, y, juce::Colours::white.withAlpha ((juce::uint8) (255 * random.nextInt (levels + 1) / levels)));

            juce::Image under (juce::Image::ARGB, 80, 80, true);
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 80; ++x)
                    under.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha (random.nextBool() ? 1.0f : random.nextFloat()));

            const juce::Point<int> at (random.nextInt (12) - 4, random.nextInt (12) - 4);
            const juce::Rectangle<int> clip (random.nextInt (30) - 5, random.nextInt (30) - 5, random.nextInt (40), random.nextInt (40));
            const juce::Point<int> origin (random.nextInt (5) - 2, random.nextInt (5) - 2);
            const juce::Point<float> pixelOffset ((float) random.nextInt (2), (float) random.nextInt (2));
            const auto colour = juce::Colour ((juce::uint32) random.nextInt()).withAlpha (random.nextBool() ? 1.0f : random.nextFloat());

            const auto fill = [&] (bool byRows)
            {
                auto image = under.createCopy();
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale).translated (pixelOffset));
                g.setOrigin (origin);
                g.reduceClipRegion (clip);
                g.setColour (colour);
                // A clip the image cut off between two pixels of a unit is left to the renderer.
                if (byRows && fillByRows (g, mask, at, colour))
                    ++byRowsCount;
                else
                    g.drawImageAt (mask, at.x, at.y, true);
                return image;
            };

            EXPECT_TRUE (uitest::sameImage (fill (true), fill (false)));
        }

        EXPECT_GT (byRowsCount, 150);
    }
}
