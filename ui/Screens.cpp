/*
 * Draws the display panels and the level meter. drawScreen hands the layered panel painting of
 * drawScreenNow to a static pixel cache keyed on the rectangle and tint, so a repeated screen is
 * copied from kept pixels instead of painting gradients again. drawScreenGlass lays scanlines over
 * whatever was drawn on the screen after it. drawLevelMeter paints its segments directly on each
 * call.
 */
#include "ui/Screens.h"

#include "ui/Geometry.h"
#include "ui/Gradients.h"
#include "ui/Palette.h"
#include "ui/render/KeptPixels.h"

#include <cmath>

namespace ui
{
namespace
{
    // Declared ahead so that drawScreen, which keeps its output, can call it before its
    // definition.
    void drawScreenNow (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour tint);
}

void drawScreen (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour tint)
{
    // A screen is drawn again under every new text on it, over the same panel in one of a few
    // tints: its pixels are kept per place and tint.
    static KeptPixels kept (24);
    // The kept area is the rectangle rounded out to whole pixels and grown by one, so the soft
    // edge of the outline stays inside it; any change in position, size or tint gives a different
    // key and a fresh drawing.
    kept.drawWithin (g, rect.getSmallestIntegerContainer().expanded (1), { stateWord (rect.getX()), stateWord (rect.getY()), stateWord (rect.getWidth()), stateWord (rect.getHeight()), tint.getARGB() }, [&] (juce::Graphics& sg)
                     { drawScreenNow (sg, rect, tint); });
}

namespace
{
    void drawScreenNow (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour tint)
    {
        const auto x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();

        const auto top = tint.withMultipliedBrightness (0.16f).withMultipliedSaturation (1.4f);
        const auto bottom = juce::Colour (0xff06120d).interpolatedWith (tint.withMultipliedBrightness (0.06f), 0.5f);
        g.setGradientFill (linearGradient (top, { x + w / 2.0f, y }, bottom, { x + w / 2.0f, y + h }));
        g.fillRoundedRectangle (rect, 8.0f);

        g.setColour (tint.withAlpha (0.05f));
        // A faint tint inset two pixels, its size floored at zero so a tiny screen gives no
        // negative rectangle.
        g.fillRoundedRectangle ({ x + 2.0f, y + 2.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f) }, 6.0f);

        // Reflection from the top-left corner to the centre.
        g.saveState();
        g.reduceClipRegion (roundedRectPath (rect, 8.0f));
        g.setGradientFill (linearGradient (juce::Colours::white.withAlpha (0.1f), { x, y }, clearWhite, { x + w / 2.0f, y + h / 2.0f }));
        g.fillRect (rect);
        g.restoreState();

        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawRoundedRectangle (halfPixelRect (rect), 8.0f, 1.0f);
    }
} // namespace

void drawScreenGlass (juce::Graphics& g, juce::Rectangle<float> rect)
{
    g.saveState();
    g.reduceClipRegion (roundedRectPath (rect, 8.0f));
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    // One dark line every three pixels, clipped to the rounded corners; restoring the saved state
    // keeps the clip from outliving the call.
    for (auto row = rect.getY(); row < rect.getBottom(); row += 3.0f)
        g.fillRect (rect.getX(), row, rect.getWidth(), 1.0f);
    g.restoreState();
}

void drawLevelMeter (juce::Graphics& g, juce::Rectangle<float> rect, float level)
{
    g.setColour (juce::Colour (0xff0a0b0d));
    g.fillRoundedRectangle (rect, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (halfPixelRect (rect), 4.0f, 1.0f);

    const juce::Rectangle<float> inner (rect.getX() + 3.0f,
                                        rect.getY() + 3.0f,
                                        juce::jmax (rect.getWidth() - 6.0f, 0.0f),
                                        juce::jmax (rect.getHeight() - 6.0f, 0.0f));
    // Twelve segments share the inner height with eleven two-pixel gaps (22 pixels): a rect 100
    // high has an inner 94, giving segments (94 - 22) / 12 = 6 high.
    const auto segmentHeight = (inner.getHeight() - 22.0f) / 12.0f;

    // 28 pixels or less leave no room for the segments; a negative height would draw them flipped.
    if (segmentHeight <= 0.0f)
        return;

    // Clamped before the conversion so that huge or NaN levels stay defined.
    const auto clampedLevel = level > 0.0f ? juce::jmin (level, 1.0f) : 0.0f;
    // Rounded up, so any level above zero lights at least one segment: 0.01 lights one, 0.5 lights
    // six.
    const auto lit = (int) std::ceil (clampedLevel * 12.0f);

    for (int i = 0; i < 12; ++i)
    {
        const auto colour = i >= lit ? juce::Colour (0xff1e2733)
                            : i < 9  ? playColour
                            : i < 11 ? morphColour
                                     : alertColour;
        g.setColour (colour);
        // Segment i sits i segments and i gaps above the bottom: with height 6, segment 11's top
        // is 72 + 22 = 94 pixels up, the inner top.
        g.fillRoundedRectangle ({ inner.getX(),
                                  inner.getBottom() - (float) (i + 1) * segmentHeight - 2.0f * (float) i,
                                  inner.getWidth(),
                                  segmentHeight },
                                1.0f);
    }
}
} // namespace ui
