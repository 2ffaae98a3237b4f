/*
 * Keeps a component's drawing as an ARGB image aligned to the physical pixel grid it will be shown
 * on. pixelGridOf reads the display scale and, from the software renderer, the sub-pixel part of
 * the translation. create sizes the image to the pixels covering the area on that grid, and
 * paintOver draws into it through toPicture. The draw methods map back through the inverse
 * transform, so the image lands on whole pixels. isFor tells whether a picture still matches a
 * grid and area.
 */
#include "ui/render/PixelPicture.h"

#include "ui/render/SoftwareTarget.h"

#include <cmath>

namespace ui
{
namespace
{
    // The result lies in [0, 1): 2.75 gives 0.75, and -0.25 gives 0.75.
    float fraction (float v)
    {
        return v - std::floor (v);
    }

    juce::Rectangle<int> coveringPixels (const PixelGrid& grid, juce::Rectangle<int> area)
    {
        // Area 0,0 10 x 10 at scale 1.5 with offset (0.5, 0) maps to x 0.5 to 15.5, so the
        // covering pixels are 16 wide and 15 high.
        return (area.toFloat() * grid.scale + grid.offset).getSmallestIntegerContainer();
    }

    // From the component's units to the picture's pixels.
    juce::AffineTransform toPicture (const PixelGrid& grid, juce::Rectangle<int> physical)
    {
        // Subtracting physical's origin makes that pixel the image's top-left.
        return juce::AffineTransform::scale (grid.scale).translated (grid.offset.x - (float) physical.getX(), grid.offset.y - (float) physical.getY());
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
        // Only the fraction matters: a whole-pixel shift leaves the grid equal. Other renderers
        // get offset zero.
        grid.offset = { fraction (transform.getTranslationX()), fraction (transform.getTranslationY()) };
    }

    return grid;
}

bool PixelPicture::isFor (const PixelGrid& otherGrid, juce::Rectangle<int> otherArea) const
{
    return image.isValid() && grid == otherGrid && area == otherArea;
}

void PixelPicture::create (const PixelGrid& newGrid, juce::Rectangle<int> newArea, bool isOpaque)
{
    grid = newGrid;
    area = newArea;
    physical = coveringPixels (grid, area);
    opaque = isOpaque;
    // At least one pixel per side, so an empty area still gets a valid image.
    image = juce::Image (juce::Image::ARGB, juce::jmax (1, physical.getWidth()), juce::jmax (1, physical.getHeight()), true);
    if (opaque)
        image.clear (image.getBounds(), juce::Colours::black);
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
    result.opaque = opaque;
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
    if (opaque)
        drawOpaqueImage (g, image, toUser);
    else
        drawImageByRows (g, image, toUser);
    g.restoreState();
}

void PixelPicture::drawOpaque (juce::Graphics& g, juce::Rectangle<int> part) const
{
    if (image.isNull() || ! g.clipRegionIntersects (part.getIntersection (area)))
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (part.getIntersection (area));
    g.setOpacity (1.0f); // an image is drawn at the current colour's opacity
    drawOpaqueImage (g, image, toPicture (grid, physical).inverted());
}

void PixelPicture::drawFaded (juce::Graphics& g, float opacity) const
{
    if (image.isNull() || ! g.clipRegionIntersects (area))
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (opacity);
    // Not clipped to area, and drawn through the general transformed-image path at the given
    // opacity.
    g.drawImageTransformed (image, toPicture (grid, physical).inverted());
}
} // namespace ui
