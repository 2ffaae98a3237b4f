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
        layer = juce::Image (juce::Image::ARGB,
                             juce::jmax (1, juce::roundToInt ((float) viewBounds.getWidth() * scale)),
                             juce::jmax (1, juce::roundToInt ((float) viewBounds.getHeight() * scale)),
                             true);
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

    g.saveState();
    g.addTransform (juce::AffineTransform::translation ((float) button.getX(), (float) button.getY()));
    ui::drawGlowMask (g, found->second.wide, colour.withAlpha (level * 0.5f));
    ui::drawGlowMask (g, found->second.narrow, colour.withAlpha (level * 0.45f));
    g.restoreState();
}

void MainViewCache::invalidate()
{
    layer = {};
    lights.clear();
}
} // namespace editor
