#include "ui/render/KeptPixels.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/render/BlurredMask.h"
#include "ui/render/PixelPicture.h"
#include "ui/render/SoftwareTarget.h"

#include <gtest/gtest.h>

// Kept pixels are exactly the drawing's, wherever and however it is drawn, and a state is drawn
// once; blurred masks are exactly the framework's drop-shadow blur.

namespace
{
// Something with soft edges, gradients, a line and text, drawn in 0..60.
void drawSample (juce::Graphics& g, float value)
{
    g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0.0f, 0.0f, juce::Colours::purple.withAlpha (0.6f), 60.0f, 60.0f, true));
    g.fillEllipse (4.5f, 6.25f, 50.0f, 47.0f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawLine (8.0f, 50.0f, 8.0f + 40.0f * value, 12.0f, 2.5f);
    g.setColour (juce::Colours::cyan.withAlpha (0.5f));
    g.setFont (13.0f);
    g.drawText (juce::String (value, 2), juce::Rectangle<int> (0, 20, 60, 20), juce::Justification::centred);
}

// A backdrop that is not one flat colour, as a panel is not.
juce::Image backdrop (int size, juce::Colour tint)
{
    return uitest::render (size, size, [tint, size] (juce::Graphics& g)
                           {
        g.setGradientFill (juce::ColourGradient (tint, 0.0f, 0.0f, juce::Colours::darkgrey, (float) size, (float) size * 0.7f, false));
        g.fillAll(); });
}

using Way = uitest::PaintingWay;

// One paint of the sample over a backdrop, directly or through kept.
juce::Image paintOnce (const Way& way, float value, ui::KeptPixels* kept, juce::Colour tint = juce::Colours::steelblue)
{
    auto image = backdrop (160, tint);
    uitest::paintThe (image, way, [&] (juce::Graphics& g)
                      {
        // Clipped to its area, as a component's paint is.
        const juce::Rectangle<int> area (0, 0, 60, 60);
        g.reduceClipRegion (area);
        if (kept != nullptr)
            kept->draw (g, area, { ui::stateWord (value) }, [value] (juce::Graphics& kg)
                        { drawSample (kg, value); });
        else
            drawSample (g, value); });
    return image;
}
} // namespace

TEST (KeptPixels, CopiesExactlyWhatDrawingGivesAndDrawsEachStateOnce)
{
    const Way ways[] = {
        { "scale 1", 1.0f, { 10.0f, 12.0f }, 1.0f, { 0, 0, 160, 160 } },
        { "scale 1.25, between pixels", 1.25f, { 11.0f, 13.0f }, 1.0f, { 0, 0, 160, 160 } },
        { "scale 2", 2.0f, { 7.0f, 5.0f }, 1.0f, { 0, 0, 160, 160 } },
        { "dimmed in a layer", 1.0f, { 10.0f, 12.0f }, 0.35f, { 0, 0, 160, 160 } },
        { "dimmed at scale 1.5", 1.5f, { 9.0f, 9.0f }, 0.35f, { 0, 0, 160, 160 } },
        { "cut by the clip", 1.0f, { 10.0f, 12.0f }, 1.0f, { 30, 0, 40, 50 } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        ui::KeptPixels kept (4);

        for (auto value : { 0.25f, 0.75f })
        {
            const auto direct = paintOnce (way, value, nullptr);
            const auto first = paintOnce (way, value, &kept);
            const auto drawsAfterFirst = kept.getDrawCount();
            const auto copied = paintOnce (way, value, &kept);

            EXPECT_TRUE (uitest::sameImage (first, direct)) << value;
            EXPECT_TRUE (uitest::sameImage (copied, direct)) << value;
            EXPECT_EQ (kept.getDrawCount(), drawsAfterFirst) << "the state was copied, not drawn";
        }

        EXPECT_EQ (kept.getDrawCount(), 2);
    }
}

TEST (KeptPixels, DrawsAgainOverOtherPixelsAndForgetsTheOldestState)
{
    const Way way { "scale 1", 1.0f, { 10.0f, 12.0f }, 1.0f, { 0, 0, 160, 160 } };
    ui::KeptPixels kept (2);

    paintOnce (way, 0.5f, &kept);
    // Over another backdrop the kept pixels would be wrong: it draws, and gives the drawing.
    const auto elsewhere = paintOnce (way, 0.5f, &kept, juce::Colours::darkred);
    EXPECT_EQ (kept.getDrawCount(), 2);
    EXPECT_TRUE (uitest::sameImage (elsewhere, paintOnce (way, 0.5f, nullptr, juce::Colours::darkred)));

    // Not clipped to its area, a drawing could reach pixels it would not keep: drawn each time.
    {
        auto image = backdrop (160, juce::Colours::steelblue);
        juce::Graphics g (image);
        const auto before = kept.getDrawCount();
        for (int i = 0; i < 2; ++i)
            kept.draw (g, { 0, 0, 60, 60 }, { ui::stateWord (0.5f) }, [] (juce::Graphics& kg)
                       { drawSample (kg, 0.5f); });
        EXPECT_EQ (kept.getDrawCount(), before + 2);
    }

    paintOnce (way, 0.1f, &kept); // a third state: the oldest goes
    EXPECT_EQ (kept.getDrawCount(), 5);
    paintOnce (way, 0.5f, &kept);
    EXPECT_EQ (kept.getDrawCount(), 6) << "the first state was forgotten";
    paintOnce (way, 0.1f, &kept);
    EXPECT_EQ (kept.getDrawCount(), 6);
}

TEST (BlurredMask, GivesTheFrameworksDropShadowBlurToTheBit)
{
    struct Case
    {
        int width, height, radius;
    };
    // Tiny, wide, tall, and rows repeated (shapes) or not (noise).
    const Case cases[] = { { 3, 3, 1 }, { 5, 40, 9 }, { 200, 4, 20 }, { 96, 72, 3 }, { 131, 57, 18 }, { 460, 140, 20 } };
    juce::Random random (26);

    for (const auto& c : cases)
        for (auto noise : { false, true })
        {
            SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " radius " + juce::String (c.radius) + (noise ? " noise" : " shapes"));
            juce::Image mask (juce::Image::ARGB, c.width, c.height, true);
            {
                juce::Graphics g (mask);
                g.setColour (juce::Colours::white);
                g.fillRoundedRectangle (1.5f, 1.0f, (float) c.width * 0.6f, (float) c.height * 0.8f, 3.0f);
            }
            if (noise)
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x)
                        mask.setPixelAt (x, y, juce::Colours::white.withAlpha ((juce::uint8) random.nextInt (256)));

            const auto framework = uitest::render (c.width, c.height, [&] (juce::Graphics& g)
                                                   { juce::DropShadow (juce::Colours::white, c.radius, {}).drawForImage (g, mask); });
            const auto ours = ui::makeColouredLayer (ui::blurMask (mask, c.radius), juce::Colours::white);
            EXPECT_TRUE (uitest::sameImage (ours, framework));
        }
}

TEST (BlurredMask, ColoursALayerAsTheFrameworkFillsColourThroughTheMask)
{
    // Every alpha, alone and in runs of every length the edge table makes, under colours opaque,
    // translucent, clear and unequal in their components.
    const juce::Colour colours[] = { juce::Colours::white, juce::Colour (0xff10e080), juce::Colour (0xd9ff2a05), juce::Colour (0x47a0c4ff), juce::Colour (0x01ffffff), juce::Colour (0x00123456) };
    juce::Random random (126);
    juce::Image noise (juce::Image::SingleChannel, 256, 40, true), runs (juce::Image::SingleChannel, 301, 40, true);
    for (int y = 0; y < 40; ++y)
    {
        for (int x = 0; x < 256; ++x)
            noise.setPixelAt (x, y, juce::Colours::white.withAlpha ((juce::uint8) (y < 2 ? x : random.nextInt (256))));

        for (int x = 0; x < 301;)
        {
            const auto level = (juce::uint8) (random.nextBool() ? random.nextInt (256) : (random.nextBool() ? 0 : 255));
            for (auto length = 1 + random.nextInt (6); length > 0 && x < 301; --length, ++x)
                runs.setPixelAt (x, y, juce::Colours::white.withAlpha (level));
        }
    }

    juce::Image shapes (juce::Image::ARGB, 131, 57, true);
    {
        juce::Graphics g (shapes);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (1.5f, 1.0f, 80.0f, 44.0f, 3.0f);
    }

    for (const auto& mask : { noise, runs, ui::blurMask (shapes, 18), shapes })
        for (auto colour : colours)
        {
            SCOPED_TRACE (juce::String (mask.getWidth()) + " wide, " + colour.toDisplayString (true));
            const auto framework = uitest::render (mask.getWidth(), mask.getHeight(), [&] (juce::Graphics& g)
                                                   {
                g.setColour (colour);
                g.drawImageAt (mask, 0, 0, true); });
            EXPECT_TRUE (uitest::sameImage (ui::makeColouredLayer (mask, colour), framework));
        }
}

// A kept opaque picture (the window's panel) is copied row by row onto the renderer's image: the
// pixels are those the renderer gives when it draws the picture itself, on images with and without
// alpha, at whole and fractional display scales, through a clip of several rectangles.
TEST (PixelPicture, DrawsOpaqueAndClearPicturesAsTheRendererDrawsThem)
{
    const juce::Rectangle<int> area (7, 5, 90, 70);
    // Opaque, or with clear and half-clear pixels blended over the window's.
    const auto paintPicture = [] (juce::Graphics& g, bool opaque)
    {
        if (opaque)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0.0f, 0.0f, juce::Colours::navy, 120.0f, 90.0f, true));
            g.fillAll();
        }
        drawSample (g, 0.4f);
    };

    for (const auto opaque : { true, false })
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
            for (const auto scale : { 1.0f, 1.25f, 2.0f })
            {
                SCOPED_TRACE (juce::String (opaque ? "opaque " : "clear ") + (format == juce::Image::ARGB ? "ARGB" : "RGB") + " at scale " + juce::String (scale));

                const auto paint = [&] (bool throughRenderer)
                {
                    juce::Image image (format, 240, 200, true);
                    {
                        juce::Graphics backdropPainter (image);
                        backdropPainter.setColour (juce::Colours::darkgreen);
                        backdropPainter.fillAll();
                    }
                    juce::RectangleList<int> clip ({ 0, 0, 60, 200 });
                    clip.add ({ 70, 30, 170, 41 });

                    // Only the framework's own renderer gets the copy; one derived from it draws.
                    std::unique_ptr<juce::LowLevelGraphicsSoftwareRenderer> context;
                    if (throughRenderer)
                        context = std::make_unique<uitest::RecordingRenderer> (image);
                    else
                        context = std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (image);

                    context->clipToRectangleList (clip);
                    context->addTransform (juce::AffineTransform::scale (scale));
                    juce::Graphics g (*context);

                    ui::PixelPicture picture;
                    picture.create (ui::pixelGridOf (g), area, opaque);
                    picture.paintOver ([&] (juce::Graphics& pg)
                                       { paintPicture (pg, opaque); });
                    picture.draw (g);
                    return image;
                };

                EXPECT_TRUE (uitest::sameImage (paint (false), paint (true)));
            }
}

TEST (PixelPicture, BlendsARowAsTheRendererBlendsEachPixel)
{
    // Every alpha of a premultiplied source over any target, in rows long and short enough to take
    // both the four-at-a-time steps and the pixels left after them.
    juce::Random random (11);
    std::vector<juce::PixelARGB> sources, targets;
    for (int alpha = 0; alpha < 256; ++alpha)
    {
        const auto part = [&random, alpha]
        { return (juce::uint8) random.nextInt (alpha + 1); };
        juce::PixelARGB source, target;
        source.setARGB ((juce::uint8) alpha, part(), part(), part());
        target.setARGB ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256));
        sources.push_back (source);
        targets.push_back (target);
    }

    for (const auto width : { 256, 7, 3, 0 })
    {
        auto expected = targets, blended = targets;
        for (int i = 0; i < width; ++i)
            expected[(size_t) i].blend (sources[(size_t) i]);
        ui::blendRow (blended.data(), sources.data(), width);

        for (size_t i = 0; i < targets.size(); ++i)
            ASSERT_EQ (blended[i].getNativeARGB(), expected[i].getNativeARGB()) << "width " << width << ", pixel " << i;
    }
}
