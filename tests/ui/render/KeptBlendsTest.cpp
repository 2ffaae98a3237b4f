/*
 * Checks ui::KeptBlends against drawing the same parts straight onto the graphics. paintOnce
 * builds a gradient backdrop and paints through uitest::paintThe in one PaintingWay. It either
 * hands drawPart to kept->draw with a 60 by 60 area and four parts, or loops the four parts
 * itself, and the two images must match pixel for pixel. The tests read getDrawCount as the number
 * of times kept recorded the parts rather than blending what it kept. A renderer subclass counts
 * fillPath calls to show the operations still reach a watching renderer.
 */
#include "ui/render/KeptBlends.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

// Operations recorded once per place and blended again give exactly the drawing, over any pixels
// beneath, on plain and scaled displays, in a transparency layer and through a clip that cuts them.

namespace
{
// A key face's kind of operations: a gradient fill, an outline, a line, a translucent ellipse.
void drawPart (juce::Graphics& g, int part)
{
    // The face sits at fractional coordinates, so its edges fall between pixels and the recorded
    // blends must reproduce partial coverage exactly, not just solid interiors.
    const juce::Rectangle<float> face (4.5f, 6.25f, 50.0f, 31.0f);
    if (part == 0)
    {
        // Both gradient points have x 0, so the colour changes only with y, from the face's top at
        // 6.25 to its bottom at 37.25.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff30323a), 0.0f, face.getY(), juce::Colour (0xff191a1e), 0.0f, face.getBottom(), false));
        g.fillRoundedRectangle (face, 4.0f);
    }
    else if (part == 1)
    {
        g.setColour (juce::Colour (0xff0b0c0e));
        g.drawRoundedRectangle (face.reduced (0.5f), 4.0f, 1.0f);
    }
    else if (part == 2)
    {
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.drawLine (face.getX() + 3.0f, face.getY() + 1.0f, face.getRight() - 3.0f, face.getY() + 1.0f, 1.0f);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // The ellipse ends at 58.25 by 56.5, so all four parts stay inside the 60 by 60 area that
        // kept->draw is given.
        g.fillEllipse (20.25f, 30.5f, 38.0f, 26.0f);
    }
}

// Pixels beneath that change from paint to paint, as a fading glow under a face does.
juce::Image beneath (juce::Colour tint)
{
    // The gradient runs from the tint at the origin to a half-clear dark grey at (160, 110), so no
    // two rows or columns are alike; with transparentBlack as the tint, the backdrop is partly
    // clear.
    return uitest::render (160, 160, [tint] (juce::Graphics& g)
                           {
        g.setGradientFill (juce::ColourGradient (tint, 0.0f, 0.0f, juce::Colours::darkgrey.withAlpha (0.5f), 160.0f, 110.0f, false));
        g.fillAll(); });
}

using Way = uitest::PaintingWay;

juce::Image paintOnce (const Way& way, juce::Colour tint, ui::KeptBlends* kept)
{
    auto image = beneath (tint);
    uitest::paintThe (image, way, [kept] (juce::Graphics& g)
                      {
        if (kept != nullptr)
            kept->draw (g, { 0, 0, 60, 60 }, {}, 4, drawPart);
        else
            for (int part = 0; part < 4; ++part)
                drawPart (g, part); });
    return image;
}
} // namespace

TEST (KeptBlends, BlendsExactlyWhatDrawingGivesOverNewPixelsAndRecordsEachPlaceOnce)
{
    // Clips are in canvas units. Cut on the right: the clip {10, 12, 40, 50} at origin (10, 12)
    // leaves component x 0 to 40, which cuts the face at 54.5. At scale 1.5 and origin (9, 9), the
    // clip x 24 to 50 maps to component x 7 to about 24.3, which cuts both sides.
    const Way ways[] = {
        { "scale 1", 1.0f, { 10.0f, 12.0f }, 1.0f, { 0, 0, 160, 160 } },
        { "scale 1.25, between pixels", 1.25f, { 11.0f, 13.0f }, 1.0f, { 0, 0, 160, 160 } },
        { "scale 1.5", 1.5f, { 9.0f, 9.0f }, 1.0f, { 0, 0, 160, 160 } },
        { "scale 2", 2.0f, { 7.0f, 5.0f }, 1.0f, { 0, 0, 160, 160 } },
        { "dimmed in a layer", 1.0f, { 10.0f, 12.0f }, 0.35f, { 0, 0, 160, 160 } },
        { "cut on the right by the clip", 1.0f, { 10.0f, 12.0f }, 1.0f, { 10, 12, 40, 50 } },
        { "cut on both sides by the clip at scale 1.5", 1.5f, { 9.0f, 9.0f }, 1.0f, { 24, 19, 26, 60 } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        // A fresh KeptBlends is made for each way, so the expected count of 1 is counted per way.
        ui::KeptBlends kept (4);

        // Each tint paints a different backdrop under the same place, and the count must still
        // stay at 1, so what is recorded cannot include the pixels beneath.
        for (auto tint : { juce::Colours::steelblue, juce::Colours::orange.withAlpha (0.4f), juce::Colours::transparentBlack })
            EXPECT_TRUE (uitest::sameImage (paintOnce (way, tint, &kept), paintOnce (way, tint, nullptr))) << tint.toString();

        EXPECT_EQ (kept.getDrawCount(), 1) << "recorded once, then blended";
    }
}

TEST (KeptBlends, RecordsAgainElsewhereAndDrawsOnARendererThatWatches)
{
    // With room for one place, every move between the two places records again.
    ui::KeptBlends kept (1);
    const Way here { "here", 1.0f, { 10.0f, 12.0f }, 1.0f, { 0, 0, 160, 160 } };
    const Way there { "there", 1.0f, { 31.0f, 40.0f }, 1.0f, { 0, 0, 160, 160 } };

    paintOnce (here, juce::Colours::steelblue, &kept);
    EXPECT_TRUE (uitest::sameImage (paintOnce (there, juce::Colours::steelblue, &kept), paintOnce (there, juce::Colours::steelblue, nullptr)));
    EXPECT_TRUE (uitest::sameImage (paintOnce (here, juce::Colours::steelblue, &kept), paintOnce (here, juce::Colours::steelblue, nullptr)));
    // here is recorded, then there replaces it, then here is recorded once more, which makes 3.
    EXPECT_EQ (kept.getDrawCount(), 3) << "one place kept: the other recorded again";

    // A renderer derived from the framework's may be watching what is drawn: it sees every operation.
    struct Watching : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        // Each of drawPart's four parts (a rounded fill, a stroked outline, a thick line and an
        // ellipse) is expected to reach the renderer as exactly one fillPath.
        void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
        {
            ++paths;
            juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
        }
        int paths = 0;
    };

    auto image = beneath (juce::Colours::steelblue);
    Watching watching (image);
    juce::Graphics g (watching);
    // The Graphics wraps the derived renderer directly, so kept must replay the four operations
    // here rather than blend a recording, or paths would stay below 4.
    kept.draw (g, { 0, 0, 60, 60 }, {}, 4, drawPart);
    EXPECT_EQ (watching.paths, 4);
}
