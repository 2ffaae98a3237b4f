#include "ui/render/SoftwareTarget.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

void blendRow (juce::PixelARGB* dst, const juce::PixelARGB* src, int width)
{
    int x = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Per channel: min (255, source + (target * (256 - source alpha)) >> 8), in 16-bit lanes.
    static_assert (sizeof (juce::PixelARGB) == 4 && juce::PixelARGB::indexA == 3);
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16 (256);
    const auto blendTwo = [&] (__m128i target, __m128i source)
    {
        auto alpha = _mm_shufflelo_epi16 (source, _MM_SHUFFLE (3, 3, 3, 3));
        alpha = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (alpha, _MM_SHUFFLE (3, 3, 3, 3)));
        return _mm_add_epi16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (target, alpha), 8));
    };

    for (; x + 4 <= width; x += 4)
    {
        const auto target = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (dst + x));
        const auto source = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + x));
        const auto low = blendTwo (_mm_unpacklo_epi8 (target, zero), _mm_unpacklo_epi8 (source, zero));
        const auto high = blendTwo (_mm_unpackhi_epi8 (target, zero), _mm_unpackhi_epi8 (source, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst + x), _mm_packus_epi16 (low, high));
    }
#endif

    for (; x < width; ++x)
        dst[x].blend (src[x]);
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
                                              { blendRow (dst, src, width); });
    if (! blended)
        g.drawImageTransformed (image, transform);
}
} // namespace ui
