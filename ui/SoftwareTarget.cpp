#include "ui/SoftwareTarget.h"

#include <cstring>

namespace ui
{
std::optional<juce::Point<int>> wholePixelPlacement (const SoftwareState& state, const juce::AffineTransform& imageTransform)
{
    // The renderer's own test for a plain blit, and its rounding of the move.
    const auto t = state.transform.getTransformWith (imageTransform);
    if (! SoftwareState::isOnlyTranslationAllowingError (t, 0.002f))
        return {};

    const auto tx = (int) (t.getTranslationX() * 256.0f), ty = (int) (t.getTranslationY() * 256.0f);
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return {};

    return juce::Point<int> ((tx + 128) >> 8, (ty + 128) >> 8);
}

namespace
{
    // Calls row (from, to, width) for each stretch of a row where g's clip shows image, when the
    // renderer would copy image to whole pixels of its own ARGB image; false, having called
    // nothing, where it would resample, clips by other than rectangles, or either image is not ARGB.
    template <typename Row>
    bool forEachPlacedRow (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform, Row&& row)
    {
        auto* state = softwareStateOf (g);
        const auto* rectangles = state != nullptr ? dynamic_cast<const RectangleClip*> (state->clip.get()) : nullptr;
        const auto placed = rectangles != nullptr ? wholePixelPlacement (*state, transform) : std::nullopt;
        if (! placed.has_value() || image.getFormat() != juce::Image::ARGB || state->image.getFormat() != juce::Image::ARGB)
            return false;

        const auto at = *placed;
        const auto shown = (image.getBounds() + at).getIntersection (state->image.getBounds());
        const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (state->image, juce::Image::BitmapData::readWrite);

        for (auto r : rectangles->clip)
        {
            r = r.getIntersection (shown);
            for (int y = r.getY(); y < r.getBottom(); ++y)
                row (reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (r.getX() - at.x, y - at.y)),
                     reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (r.getX(), y)),
                     r.getWidth());
        }

        return true;
    }
} // namespace

void drawOpaqueImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    // An opaque pixel blended onto any pixel replaces it.
    if (! forEachPlacedRow (g, image, transform, [] (const juce::PixelARGB* src, juce::PixelARGB* dst, int width)
                            { std::memcpy (dst, src, (size_t) width * sizeof (juce::PixelARGB)); }))
        g.drawImageTransformed (image, transform);
}

void drawImageByRows (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    // At full opacity the renderer blends each pixel of a whole-pixel copy over the target's; a
    // clear one leaves it as it is.
    const auto* state = softwareStateOf (g);
    const auto blended = state != nullptr && state->fillType.colour.getAlpha() == 255
                         && forEachPlacedRow (g, image, transform, [] (const juce::PixelARGB* src, juce::PixelARGB* dst, int width)
                                              {
                                                  for (int x = 0; x < width; ++x)
                                                      if (src[x].getNativeARGB() != 0)
                                                          dst[x].blend (src[x]); });
    if (! blended)
        g.drawImageTransformed (image, transform);
}
} // namespace ui
