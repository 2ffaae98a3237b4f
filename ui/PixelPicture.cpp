#include "ui/PixelPicture.h"

#include "ui/SoftwareTarget.h"

#include <cmath>
#include <cstring>

namespace ui
{
namespace
{
    float fraction (float v)
    {
        return v - std::floor (v);
    }

    juce::Rectangle<int> coveringPixels (const PixelGrid& grid, juce::Rectangle<int> area)
    {
        return (area.toFloat() * grid.scale + grid.offset).getSmallestIntegerContainer();
    }

    // From the component's units to the picture's pixels.
    juce::AffineTransform toPicture (const PixelGrid& grid, juce::Rectangle<int> physical)
    {
        return juce::AffineTransform::scale (grid.scale).translated (grid.offset.x - (float) physical.getX(), grid.offset.y - (float) physical.getY());
    }

    // Draws an opaque picture as the framework's software renderer would, by copying its rows:
    // the renderer blends them one pixel at a time through an edge table, which for a window-sized
    // panel costs more than the copy. Only where the renderer would copy too (a rectangle clip, a
    // whole-pixel move); false when it must draw the picture itself.
    bool copyOpaque (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& pictureToUser)
    {
        auto* state = softwareStateOf (g);
        if (state == nullptr || picture.getFormat() != juce::Image::RGB)
            return false;

        const auto* rectangles = dynamic_cast<const RectangleClip*> (state->clip.get());
        const auto& target = state->image;
        if (rectangles == nullptr || state->fillType.colour.getAlpha() != 255 || ! target.isValid()
            || (target.getFormat() != juce::Image::ARGB && target.getFormat() != juce::Image::RGB))
            return false;

        // The renderer's own test for a plain blit, and its rounding of the move.
        const auto t = state->transform.getTransformWith (pictureToUser);
        if (! SoftwareState::isOnlyTranslationAllowingError (t, 0.002f))
            return false;

        auto tx = (int) (t.getTranslationX() * 256.0f);
        auto ty = (int) (t.getTranslationY() * 256.0f);
        if (state->interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
            return false;

        tx = (tx + 128) >> 8;
        ty = (ty + 128) >> 8;
        const auto shown = juce::Rectangle<int> (tx, ty, picture.getWidth(), picture.getHeight()).getIntersection (target.getBounds());

        const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (target, juce::Image::BitmapData::readWrite);
        const auto toARGB = target.getFormat() == juce::Image::ARGB;

        for (auto r : rectangles->clip)
        {
            r = r.getIntersection (shown);
            for (int y = r.getY(); y < r.getBottom(); ++y)
            {
                const auto* src = reinterpret_cast<const juce::PixelRGB*> (from.getPixelPointer (r.getX() - tx, y - ty));
                auto* line = to.getPixelPointer (r.getX(), y);

                if (! toARGB)
                {
                    std::memcpy (line, src, (size_t) r.getWidth() * sizeof (juce::PixelRGB));
                    continue;
                }

                // An opaque pixel blended onto any pixel replaces it.
                auto* dst = reinterpret_cast<juce::PixelARGB*> (line);
                for (int x = 0; x < r.getWidth(); ++x)
                    dst[x].set (src[x]);
            }
        }

        return true;
    }
} // namespace

bool PixelGrid::operator== (const PixelGrid& other) const
{
    return juce::approximatelyEqual (scale, other.scale) && juce::approximatelyEqual (offset.x, other.offset.x) && juce::approximatelyEqual (offset.y, other.offset.y);
}

PixelGrid pixelGridOf (juce::Graphics& g)
{
    PixelGrid grid;
    auto& context = g.getInternalContext();
    grid.scale = context.getPhysicalPixelScaleFactor();

    if (auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context))
    {
        const auto transform = detail::RendererState::of (*software).transform.getTransform();
        grid.offset = { fraction (transform.getTranslationX()), fraction (transform.getTranslationY()) };
    }

    return grid;
}

bool PixelPicture::isFor (const PixelGrid& otherGrid, juce::Rectangle<int> otherArea) const
{
    return image.isValid() && grid == otherGrid && area == otherArea;
}

void PixelPicture::create (const PixelGrid& newGrid, juce::Rectangle<int> newArea, bool opaque)
{
    grid = newGrid;
    area = newArea;
    physical = coveringPixels (grid, area);
    image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, juce::jmax (1, physical.getWidth()), juce::jmax (1, physical.getHeight()), true);
}

void PixelPicture::paintOver (const std::function<void (juce::Graphics&)>& painter)
{
    if (image.isNull())
        return;

    juce::Graphics pg (image);
    pg.addTransform (toPicture (grid, physical));
    painter (pg);
}

PixelPicture PixelPicture::copy() const
{
    auto result = *this;
    result.image = image.createCopy();
    return result;
}

PixelPicture PixelPicture::copyOf (juce::Rectangle<int> part) const
{
    PixelPicture result;
    result.grid = grid;
    result.area = part.getIntersection (area);
    result.physical = coveringPixels (grid, result.area).getIntersection (physical);

    if (image.isValid() && ! result.physical.isEmpty())
        result.image = image.getClippedImage (result.physical - physical.getPosition()).createCopy();

    return result;
}

void PixelPicture::draw (juce::Graphics& g) const
{
    if (image.isNull() || ! g.clipRegionIntersects (area))
        return;

    // Back through the grid's scale: with g's own transform, a whole-pixel move, which the
    // renderer copies without resampling.
    g.saveState();
    g.reduceClipRegion (area);
    g.setOpacity (1.0f); // an image is drawn at the current colour's opacity
    const auto toUser = toPicture (grid, physical).inverted();
    if (! copyOpaque (g, image, toUser))
        g.drawImageTransformed (image, toUser);
    g.restoreState();
}
} // namespace ui
