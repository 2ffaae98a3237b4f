#include "editor/MainViewCache.h"

#include "ui/DrawingPrimitives.h"
#include "ui/Geometry.h"

namespace editor
{
namespace
{
    constexpr float cornerRadius = 4.0f;
    constexpr size_t maxLights = 16;
} // namespace

void MainViewCache::drawLayer (juce::Graphics& g, const juce::Component& view, const std::function<void (juce::Graphics&)>& painter)
{
    if (! enabled)
    {
        painter (g);
        return;
    }

    const auto grid = ui::pixelGridOf (g);
    if (! layer.isFor (grid, view.getLocalBounds()))
    {
        patches.clear();
        keptLights.clear();
        layer.create (grid, view.getLocalBounds(), true);
        layer.paintOver (painter);
    }

    layer.draw (g);
}

void MainViewCache::drawButtonLight (juce::Graphics& g, const juce::Component& button, juce::Colour colour, float level)
{
    if (! enabled)
    {
        ui::drawButtonLed (g, button, colour, level, cornerRadius);
        return;
    }

    // drawButtonLed's two glows, without blurring the outline again.
    const auto glows = ui::getButtonLedGlows (colour, level);
    if (! glows.lit)
        return;

    const auto key = std::make_pair (button.getWidth(), button.getHeight());
    auto found = lights.find (key);

    if (found == lights.end())
    {
        if (lights.size() >= maxLights)
            lights.clear();

        const auto outline = ui::roundedRectPath ({ 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight() }, cornerRadius);
        found = lights.emplace (key, LightMasks { ui::makeGlowMask (outline, ui::ButtonLedGlows::wideRadius), ui::makeGlowMask (outline, ui::ButtonLedGlows::narrowRadius) }).first;
    }

    const auto& masks = found->second;
    const auto position = button.getPosition();
    const auto grid = ui::pixelGridOf (g);
    const auto onePixelPerUnit = juce::approximatelyEqual (grid.scale, 1.0f) && grid.offset.isOrigin();

    // Filled through its mask at each paint, a light would cost an edge table of the mask's
    // alpha every time the refresh repaints a section it reaches into (and on a scaled display
    // the mask would be resampled too): each glow is kept as a picture at the display's pixel
    // density, per place, until its colour changes. Each alone, so that drawing it gives the
    // pixels of filling through its mask.
    const auto drawKept = [&] (const ui::GlowMask& mask, juce::Colour glowColour, KeptGlowPicture& kept)
    {
        if (! mask.image.isValid())
            return;

        const auto area = mask.image.getBounds() + position + mask.origin.toInt();
        const auto fading = kept.lastDrawn != glowColour;
        kept.lastDrawn = glowColour;

        // A fading light has a new colour at every frame: at one pixel per unit it is blended
        // straight onto the window's pixels instead.
        if (fading && kept.colour != glowColour && onePixelPerUnit)
        {
            ui::KeptGlow::make (mask.image, position + mask.origin.toInt(), glowColour).draw (g);
            return;
        }

        if (! kept.picture.isFor (grid, area) || kept.colour != glowColour)
        {
            kept.picture.create (grid, area, false);
            kept.picture.paintOver ([&] (juce::Graphics& pg)
                                    { drawMaskPart (pg, mask, position, glowColour); });
            kept.colour = glowColour;
        }

        kept.picture.draw (g);
    };

    auto& kept = keptLights[{ position.x, position.y }];
    drawKept (masks.wide, glows.wide, kept.wide);
    drawKept (masks.narrow, glows.narrow, kept.narrow);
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
    ui::fillMask (g, mask.image.getClippedImage (shown - position), shown.getPosition(), colour);
}

void MainViewCache::drawOverLayer (juce::Graphics& g, juce::Rectangle<int> area, int state, const std::function<void (juce::Graphics&)>& painter)
{
    if (! enabled || layer.isNull() || ! layer.getArea().contains (area))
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
        auto patch = layer.copyOf (area);
        patch.paintOver (painter);
        found = patches.emplace (key, std::move (patch)).first;
    }

    found->second.draw (g);
}

void MainViewCache::drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification, const juce::Font& font, juce::Colour colour)
{
    const auto draw = [&] (juce::Graphics& tg)
    {
        tg.setColour (colour);
        tg.setFont (font);
        tg.drawText (text, area.toFloat(), justification, true);
    };

    if (! enabled)
    {
        draw (g);
        return;
    }

    // Clipped with room around the text, so that no glyph that overhangs its box is cut.
    const auto reach = area.expanded (4);
    if (! g.clipRegionIntersects (reach))
        return;

    ui::DrawingState state { (juce::uint32) area.getX(), (juce::uint32) area.getY(), (juce::uint32) area.getWidth(), (juce::uint32) area.getHeight(), (juce::uint32) justification.getFlags(), colour.getARGB(), (juce::uint32) text.length() };
    for (const auto c : text)
        state.push_back ((juce::uint32) c);
    for (const auto c : font.toString())
        state.push_back ((juce::uint32) c);

    g.saveState();
    g.reduceClipRegion (reach);
    texts.draw (g, reach, state, draw);
    g.restoreState();
}

void MainViewCache::invalidate()
{
    texts.clear();
    patches.clear();
    layer = {};
    lights.clear();
    keptLights.clear();
}
} // namespace editor
