#include "ui/SoftwareTarget.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

namespace ui
{
namespace
{
    using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleRegion = juce::RenderingHelpers::ClipRegions<SavedState>::RectangleListRegion;

    // The renderer keeps its state to itself; a class of its own family may read it.
    struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
    {
        static SavedState& of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
        {
            return *(renderer.*(&RendererState::stack));
        }
    };

    void copyRow (juce::PixelARGB* to, const juce::uint8* from, juce::Image::PixelFormat format, int pixelStride, int count)
    {
        if (format == juce::Image::ARGB)
        {
            std::memcpy (to, from, (size_t) count * sizeof (juce::PixelARGB));
            return;
        }

        for (int i = 0; i < count; ++i)
            to[i].set (*reinterpret_cast<const juce::PixelRGB*> (from + (size_t) i * (size_t) pixelStride));
    }
} // namespace

std::optional<SoftwareTarget> softwareTargetOf (juce::Graphics& g)
{
    auto& context = g.getInternalContext();
    if (typeid (context) != typeid (juce::LowLevelGraphicsSoftwareRenderer))
        return {};

    const auto& saved = RendererState::of (static_cast<juce::LowLevelGraphicsSoftwareRenderer&> (context));
    SoftwareTarget target;
    target.image = saved.image;
    target.transform = saved.transform.isOnlyTranslated ? juce::AffineTransform::translation (saved.transform.offset)
                                                        : saved.transform.complexTransform;
    target.rotated = saved.transform.isRotated;
    target.quality = saved.interpolationQuality;
    if (const auto* rectangles = dynamic_cast<const RectangleRegion*> (saved.clip.get()))
        target.clip = rectangles->clip;
    else if (saved.clip == nullptr)
        target.clip = juce::RectangleList<int>();

    return target;
}

std::optional<juce::AffineTransform> softwareTransformOf (juce::Graphics& g)
{
    if (auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
        return RendererState::of (*software).transform.getTransform();
    return {};
}

std::optional<juce::Point<int>> wholePixelPlacement (const SoftwareTarget& target, const juce::AffineTransform& imageTransform)
{
    // As the renderer places an image it does not resample: a move by whole pixels, rounded
    // from 1/256ths, when the move is that close to one.
    const auto t = imageTransform.followedBy (target.transform);
    if (std::abs (t.mat01) >= 0.002f || std::abs (t.mat10) >= 0.002f || std::abs (t.mat00 - 1.0f) >= 0.002f || std::abs (t.mat11 - 1.0f) >= 0.002f)
        return {};

    const auto tx256 = (int) (t.getTranslationX() * 256.0f), ty256 = (int) (t.getTranslationY() * 256.0f);
    if (target.quality != juce::Graphics::lowResamplingQuality && ((tx256 | ty256) & 224) != 0)
        return {};

    return juce::Point<int> ((tx256 + 128) >> 8, (ty256 + 128) >> 8);
}

void drawOpaqueImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    const auto drawn = [&]
    {
        g.drawImageTransformed (image, transform);
    };

    const auto target = softwareTargetOf (g);
    if (! target.has_value() || ! target->clip.has_value() || target->image.getFormat() != juce::Image::ARGB
        || (image.getFormat() != juce::Image::ARGB && image.getFormat() != juce::Image::RGB))
        return drawn();

    const auto placed = wholePixelPlacement (*target, transform);
    if (! placed.has_value())
        return drawn();

    const auto at = *placed;
    auto region = *target->clip;
    region.clipTo (image.getBounds() + at);
    region.clipTo (target->image.getBounds());

    const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (target->image, juce::Image::BitmapData::readWrite);
    for (const auto& r : region)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            copyRow (reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (r.getX(), y)), from.getPixelPointer (r.getX() - at.x, y - at.y), image.getFormat(), from.pixelStride, r.getWidth());
}
} // namespace ui
