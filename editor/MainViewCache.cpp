#include "editor/MainViewCache.h"

#include "ui/DrawingPrimitives.h"
#include "ui/Geometry.h"

namespace editor
{
namespace
{
    constexpr float cornerRadius = 4.0f;
    constexpr size_t maxLights = 16;

    float physicalScale (juce::Graphics& g)
    {
        return g.getInternalContext().getPhysicalPixelScaleFactor();
    }
} // namespace

void MainViewCache::drawLayer (juce::Graphics& g, juce::Rectangle<int> viewBounds, const std::function<void (juce::Graphics&)>& painter)
{
    if (! enabled)
    {
        painter (g);
        return;
    }

    const auto scale = physicalScale (g);

    if (layer.isNull() || layerBounds != viewBounds || ! juce::approximatelyEqual (layerScale, scale))
    {
        layerBounds = viewBounds;
        layerScale = scale;
        patches.clear();
        layer = juce::Image (juce::Image::RGB,
                             juce::jmax (1, juce::roundToInt ((float) viewBounds.getWidth() * scale)),
                             juce::jmax (1, juce::roundToInt ((float) viewBounds.getHeight() * scale)),
                             false);
        juce::Graphics lg (layer);
        lg.addTransform (juce::AffineTransform::scale (scale));
        painter (lg);
    }

    // Images take the opacity of the fill in force.
    g.setOpacity (1.0f);
    if (juce::approximatelyEqual (scale, 1.0f))
        g.drawImageAt (layer, 0, 0);
    else
        g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / scale));
}

void MainViewCache::drawButtonLight (juce::Graphics& g, const juce::Component& button, juce::Colour colour, float level)
{
    if (! enabled)
    {
        ui::drawButtonLed (g, button, colour, level, cornerRadius);
        return;
    }

    // drawButtonLed's levels and its two glows, without blurring the outline again.
    if (level < 0.0f)
        return;

    level = juce::jmin (level, 1.0f);
    if (level <= 0.01f)
        return;

    const auto key = std::make_pair (button.getWidth(), button.getHeight());
    auto found = lights.find (key);

    if (found == lights.end())
    {
        if (lights.size() >= maxLights)
            lights.clear();

        const auto outline = ui::roundedRectPath ({ 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight() }, cornerRadius);
        found = lights.emplace (key, LightMasks { ui::makeGlowMask (outline, 15), ui::makeGlowMask (outline, 6) }).first;
    }

    drawMaskPart (g, found->second.wide, button.getPosition(), colour.withAlpha (level * 0.5f));
    drawMaskPart (g, found->second.narrow, button.getPosition(), colour.withAlpha (level * 0.45f));
}

void MainViewCache::drawMaskPart (juce::Graphics& g, const ui::GlowMask& mask, juce::Point<int> offset, juce::Colour colour)
{
    if (! mask.image.isValid())
        return;

    // Filling through a mask costs by its size: fill only the part that the paint shows (the
    // refresh repaints thin strips that a light reaches into). The pixels are those of the whole.
    const auto position = offset + mask.origin.toInt();
    const auto shown = g.getClipBounds().getIntersection (mask.image.getBounds() + position);
    if (shown.isEmpty())
        return;

    g.setColour (colour);
    g.drawImageAt (mask.image.getClippedImage (shown - position), shown.getX(), shown.getY(), true);
}

void MainViewCache::drawOverLayer (juce::Graphics& g, juce::Rectangle<int> area, int state, const std::function<void (juce::Graphics&)>& painter)
{
    if (! enabled || ! juce::approximatelyEqual (layerScale, 1.0f) || ! layer.getBounds().contains (area))
    {
        painter (g);
        return;
    }

    if (! g.clipRegionIntersects (area))
        return;

    const auto key = std::make_pair (area.getX() * 65536 + area.getY(), state);
    auto found = patches.find (key);

    if (found == patches.end())
    {
        // The layer's own pixels under the area, then the drawing over them: what drawing
        // straight onto the layer gives.
        auto patch = layer.getClippedImage (area).createCopy();
        {
            juce::Graphics pg (patch);
            pg.setOrigin (-area.getPosition());
            painter (pg);
        }
        found = patches.emplace (key, patch).first;
    }

    g.setOpacity (1.0f);
    g.drawImageAt (found->second, area.getX(), area.getY());
}

void MainViewCache::invalidate()
{
    patches.clear();
    layer = {};
    lights.clear();
}
} // namespace editor
