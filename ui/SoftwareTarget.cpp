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

void drawOpaqueImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    auto* state = softwareStateOf (g);
    const auto* rectangles = state != nullptr ? dynamic_cast<const RectangleClip*> (state->clip.get()) : nullptr;
    const auto& target = state != nullptr ? state->image : image;
    const auto placed = rectangles != nullptr ? wholePixelPlacement (*state, transform) : std::nullopt;
    const auto formats = (image.getFormat() == juce::Image::ARGB || image.getFormat() == juce::Image::RGB)
                         && (target.getFormat() == juce::Image::ARGB || (target.getFormat() == juce::Image::RGB && image.getFormat() == juce::Image::RGB));

    if (! placed.has_value() || ! formats || ! target.isValid())
    {
        g.drawImageTransformed (image, transform);
        return;
    }

    const auto at = *placed;
    const auto shown = (image.getBounds() + at).getIntersection (target.getBounds());
    const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (target, juce::Image::BitmapData::readWrite);

    for (auto r : rectangles->clip)
    {
        r = r.getIntersection (shown);
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            const auto* src = from.getPixelPointer (r.getX() - at.x, y - at.y);
            auto* line = to.getPixelPointer (r.getX(), y);

            if (from.pixelFormat == to.pixelFormat)
            {
                std::memcpy (line, src, (size_t) (r.getWidth() * from.pixelStride));
                continue;
            }

            // An opaque pixel blended onto any pixel replaces it.
            auto* dst = reinterpret_cast<juce::PixelARGB*> (line);
            for (int x = 0; x < r.getWidth(); ++x)
                dst[x].set (*reinterpret_cast<const juce::PixelRGB*> (src + (size_t) (x * from.pixelStride)));
        }
    }
}

void drawImageByRows (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    auto* state = softwareStateOf (g);
    const auto* rectangles = state != nullptr ? dynamic_cast<const RectangleClip*> (state->clip.get()) : nullptr;
    const auto placed = rectangles != nullptr ? wholePixelPlacement (*state, transform) : std::nullopt;

    // At full opacity the renderer blends each pixel of a whole-pixel copy over the target's.
    if (! placed.has_value() || image.getFormat() != juce::Image::ARGB || state->image.getFormat() != juce::Image::ARGB
        || state->fillType.colour.getAlpha() != 255)
    {
        g.drawImageTransformed (image, transform);
        return;
    }

    const auto at = *placed;
    const auto shown = (image.getBounds() + at).getIntersection (state->image.getBounds());
    const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (state->image, juce::Image::BitmapData::readWrite);

    for (auto r : rectangles->clip)
    {
        r = r.getIntersection (shown);
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            const auto* src = reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (r.getX() - at.x, y - at.y));
            auto* dst = reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (r.getX(), y));
            for (int x = 0; x < r.getWidth(); ++x)
                if (src[x].getNativeARGB() != 0)
                    dst[x].blend (src[x]);
        }
    }
}
} // namespace ui
