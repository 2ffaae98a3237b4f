/*
 * Blurs a mask by repeated three-pixel averaging, first along every row and then down every
 * column, and tints a blurred mask into an ARGB layer of one colour. KeptGlow pairs a blurred mask
 * with its tinted copy. At one pixel per unit, draw copies that copy. On a scaled display it
 * repaints the mask into its scaled member, and rebuilds that only when the grid or the area no
 * longer matches. drawMaskShadow passes the mask unchanged to juce::DropShadow.
 */
#include "ui/BlurredMask.h"

namespace ui
{
namespace
{
    bool isBlurrable (const juce::Image& mask)
    {
        // Masks two pixels or less in either size give an empty image from blurMask and draw
        // nothing in drawMaskShadow.
        return mask.isValid() && mask.getWidth() > 2 && mask.getHeight() > 2;
    }

    // One pass of the three-pixel average over num pixels delta bytes apart; the rounding is the
    // framework's, so that cached and freshly blurred layers agree to the bit.
    void averageLine (juce::uint8* data, int num, int delta)
    {
        // Both ends of the line average with zero. For example, 255, 255, 255 becomes 170, 255,
        // 170 after one pass, because (0 + 255 + 255 + 1) / 3 = 170.
        juce::uint32 previous = 0;

        for (int i = 0; i < num; ++i)
        {
            auto* pixel = data + i * delta;
            const juce::uint32 current = *pixel;
            const juce::uint32 next = i + 1 < num ? pixel[delta] : 0u;
            *pixel = (juce::uint8) ((previous + current + next + 1) / 3);
            // The pixel has just been overwritten, so its unblurred value is carried forward for
            // the next average.
            previous = current;
        }
    }
} // namespace

juce::Image blurMask (const juce::Image& mask, int radius)
{
    if (! isBlurrable (mask))
        return {};

    juce::Image blurred (mask.convertedToFormat (juce::Image::SingleChannel));
    // The converted image can share its pixels with the caller's mask, and the passes below write
    // in place.
    blurred.duplicateIfShared();

    const juce::Image::BitmapData bitmap (blurred, juce::Image::BitmapData::readWrite);
    // Two passes per unit of radius. A radius of zero or less returns the converted mask
    // unblurred.
    const auto passes = 2 * radius;

    for (int y = 0; y < bitmap.height; ++y)
        for (int pass = 0; pass < passes; ++pass)
            averageLine (bitmap.getLinePointer (y), bitmap.width, bitmap.pixelStride);

    // Columns are walked one lineStride at a time, so they see the rows' result.
    for (int x = 0; x < bitmap.width; ++x)
        for (int pass = 0; pass < passes; ++pass)
            averageLine (bitmap.getPixelPointer (x, 0), bitmap.height, bitmap.lineStride);

    return blurred;
}

juce::Image makeColouredLayer (const juce::Image& blurred, juce::Colour colour)
{
    if (! blurred.isValid())
        return {};

    juce::Image layer (juce::Image::ARGB, blurred.getWidth(), blurred.getHeight(), true);
    juce::Graphics g (layer);
    g.setColour (colour);
    // With its last argument true, drawImageAt fills the mask's alpha with the current colour.
    g.drawImageAt (blurred, 0, 0, true);
    return layer;
}

KeptGlow KeptGlow::make (const juce::Image& blurredMask, juce::Point<int> origin, juce::Colour colour)
{
    return { blurredMask, makeColouredLayer (blurredMask, colour), origin, colour };
}

void KeptGlow::draw (juce::Graphics& g, juce::Point<int> offset) const
{
    if (! mask.isValid())
        return;

    const auto at = origin + offset;
    const auto grid = pixelGridOf (g);
    // At unit scale the tinted layer already matches device pixels, so it is copied without
    // blending the mask again.
    if (juce::approximatelyEqual (grid.scale, 1.0f))
    {
        g.setOpacity (1.0f); // an image is drawn at the current colour's opacity
        g.drawImageAt (coloured, at.x, at.y);
        return;
    }

    const juce::Rectangle<int> area (at.x, at.y, mask.getWidth(), mask.getHeight());
    if (! scaled.isFor (grid, area))
    {
        scaled.create (grid, area, false);
        scaled.paintOver ([this, at] (juce::Graphics& sg)
                          {
            sg.setColour (colour);
            sg.drawImageAt (mask, at.x, at.y, true); });
    }

    scaled.draw (g);
}

void drawMaskShadow (juce::Graphics& g, const juce::Image& mask, juce::Colour colour, int radius, juce::Point<int> offset)
{
    if (isBlurrable (mask))
        juce::DropShadow (colour, radius, offset).drawForImage (g, mask);
}
} // namespace ui
