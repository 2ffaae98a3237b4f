/*
 * Paints the hardware-style surfaces: panels, wells, screws, LEDs, shadowed or glowing text and
 * lit outlines. A glow is built by makeGlowMask, which fills the path in white on a padded layer
 * and blurs it with blurMask, and drawn by drawGlowMask, which fills that mask in one colour.
 * drawGlow blurs on every call. GlowCache keeps one glow per owner, and drawRecentGlow keeps up to
 * 32 for all callers; both re-tint the kept mask when only the colour changes. A button's light is
 * read from the litAmountProperty that AnimatedButton publishes.
 */
#include "ui/DrawingPrimitives.h"

#include "ui/Geometry.h"
#include "ui/Gradients.h"
#include "ui/render/BlurredMask.h"
#include "ui/render/RecentlyUsed.h"

#include <cmath>

namespace ui
{
namespace
{
    void drawSectionPlate (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        auto face = verticalGradient (juce::Colour (0xff2b2f38), juce::Colour (0xff141519), r);
        face.addColour (0.46, juce::Colour (0xff1d2025));
        g.setGradientFill (face);
        g.fillRoundedRectangle (r, corner);

        // The clip holds the top sheen inside the rounded corners. restoreState removes it before
        // the edge lines are drawn.
        g.saveState();
        g.reduceClipRegion (roundedRectPath (r, corner));
        g.setGradientFill (linearGradient (juce::Colours::white.withAlpha (0.022f),
                                           r.getPosition(),
                                           clearWhite,
                                           { r.getX(), r.getY() + 0.3f * r.getHeight() }));
        // The sheen covers only the top 30 percent, where its gradient fades to clear.
        g.fillRect (r.getX(), r.getY(), r.getWidth(), juce::jmax (0.3f * r.getHeight(), 0.0f));
        g.restoreState();

        g.setColour (juce::Colour (0xff0b0c0e));
        g.drawRoundedRectangle (halfPixelRect (r), corner, 1.0f);

        g.setColour (juce::Colours::white.withAlpha (0.11f));
        // The highlight and shadow lines stop one corner radius from each end, where the rounded
        // edge begins.
        g.drawLine (r.getX() + corner, r.getY() + 1.0f, r.getRight() - corner, r.getY() + 1.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawLine (r.getX() + corner, r.getBottom() - 1.0f, r.getRight() - corner, r.getBottom() - 1.0f, 1.0f);
    }

    void drawMainPanel (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        const auto right = r.getRight(), bottom = r.getBottom();

        // Brushed metal: upright bands, slightly tilted by the gradient's small downward slope.
        auto metal = linearGradient (juce::Colour (0xff131417), { x, y }, juce::Colour (0xff161719), { right, y + 0.12f * h });
        metal.addColour (0.13, juce::Colour (0xff23262c));
        metal.addColour (0.27, juce::Colour (0xff363c48));
        metal.addColour (0.39, juce::Colour (0xff424b5d));
        metal.addColour (0.51, juce::Colour (0xff23262c));
        metal.addColour (0.64, juce::Colour (0xff373d48));
        metal.addColour (0.75, juce::Colour (0xff3c4351));
        metal.addColour (0.89, juce::Colour (0xff202226));
        g.setGradientFill (metal);
        g.fillRoundedRectangle (r, corner);

        g.saveState();
        // Everything up to restoreState is clipped to the rounded panel, so the faint overlays
        // never tint the corners.
        g.reduceClipRegion (roundedRectPath (r, corner));

        g.setGradientFill (radialGradient (juce::Colours::white.withAlpha (0.016f), { x + 0.3f * w, y - 0.15f * h }, clearWhite, { x + 0.8f * w, y - 0.15f * h }));
        g.fillRect (r);
        g.setGradientFill (radialGradient (juce::Colour (0xffb0c6ec).withAlpha (0.018f), { x + 0.88f * w, y + 1.18f * h }, clearWhite, { x + 0.3f * w, y + 0.55f * h }));
        g.fillRect (r);
        g.setGradientFill (radialGradient (juce::Colours::white.withAlpha (0.02f), { right, y - 0.08f * h }, clearWhite, { x + 0.55f * w, y + 0.3f * h }));
        g.fillRect (r);

        auto streak = linearGradient (clearWhite, { x + 0.3f * w, y }, clearWhite, { x + 0.9f * w, y });
        streak.addColour (0.42, juce::Colours::white.withAlpha (0.01f));
        streak.addColour (0.7, juce::Colours::white.withAlpha (0.004f));
        g.setGradientFill (streak);
        g.fillRect (r);

        auto wash = linearGradient (juce::Colours::white.withAlpha (0.011f), { x, y }, juce::Colour (0xffced8ee).withAlpha (0.0044f), { x, bottom });
        wash.addColour (0.2, clearWhite);
        wash.addColour (0.8, clearWhite);
        g.setGradientFill (wash);
        g.fillRect (r);

        // The bottom 10 px darken toward black at 40 percent opacity.
        g.setGradientFill (linearGradient (clearBlack, { x, bottom - 10.0f }, juce::Colours::black.withAlpha (0.4f), { x, bottom }));
        g.fillRect (x, bottom - 10.0f, w, 10.0f);

        g.restoreState();

        g.setColour (juce::Colours::white.withAlpha (0.14f));
        // A 2 px highlight 1.5 px below the top, inset by the corner radius.
        g.drawLine (x + corner, y + 1.5f, right - corner, y + 1.5f, 2.0f);
        g.setColour (juce::Colour (0xff0b0c0e));
        g.drawRoundedRectangle (halfPixelRect (r), corner, 1.0f);
    }
} // namespace

float getLitAmount (const juce::Button& button)
{
    // A button that never published a light falls back to its toggle state, so it switches between
    // 0 and 1 with no fade.
    return (float) button.getProperties().getWithDefault (litAmountProperty, button.getToggleState() ? 1.0 : 0.0);
}

void drawGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius)
{
    drawGlowMask (g, makeGlowMask (path, radius), colour);
}

// The texts of the screens (a note's name, the tempo) come back again and again: the glows of the
// last few shapes are kept, so that one shown before is not blurred again, and at one pixel per
// unit is copied in its colour. On a scaled display it is filled through its mask as drawGlow
// fills it: a kept picture of it would differ by a few levels.
void drawRecentGlow (juce::Graphics& g, const juce::Path& outline, juce::Colour colour, int radius)
{
    struct Entry
    {
        juce::Path outline;
        int radius = -1;
        KeptGlow glow;
    };

    // Static, so all callers in the process share the 32 entries. When no entry matches, the
    // second callback fills one with a newly blurred mask.
    static RecentlyUsed<Entry, 32> entries;

    auto& entry = entries.find ([&] (const Entry& e)
                                { return e.radius == radius && e.outline == outline; },
                                [&] (Entry& e)
                                {
                                    const auto mask = makeGlowMask (outline, radius);
                                    e.outline = outline;
                                    e.radius = radius;
                                    e.glow = KeptGlow::make (mask.image, mask.origin.toInt(), colour);
                                });

    // A kept shape asked for in a new colour is re-tinted from its mask without blurring again.
    if (entry.glow.colour != colour)
        entry.glow = KeptGlow::make (entry.glow.mask, entry.glow.origin, colour);

    // At unit scale the tinted copy is drawn. On a scaled display the mask is filled as drawGlow
    // fills it.
    if (juce::approximatelyEqual (pixelGridOf (g).scale, 1.0f))
        entry.glow.draw (g);
    else
        drawGlowMask (g, { entry.glow.mask, entry.glow.origin.toFloat() }, colour);
}

GlowMask makeGlowMask (const juce::Path& path, int radius)
{
    const auto ib = path.getBounds().getSmallestIntegerContainer();
    // The layer is padded by radius + 2 on each side. Path bounds of 10 x 6 with radius 4 give a
    // 22 x 18 layer, placed 6 units above and left of the path.
    const int width = ib.getWidth() + 2 * radius + 4;
    const int height = ib.getHeight() + 2 * radius + 4;

    // An empty or oversized layer returns an empty mask, which drawGlowMask skips.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return {};

    const int pad = radius + 2;
    const juce::Point<float> origin ((float) (ib.getX() - pad), (float) (ib.getY() - pad));

    juce::Image layer (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics lg (layer);
        lg.setColour (juce::Colours::white);
        // An empty path still yields a valid blank mask of the padded size.
        if (! path.isEmpty())
            lg.fillPath (path, juce::AffineTransform::translation (-origin.x, -origin.y));
    }

    // juce::DropShadow's blur, kept apart from the colour.
    return { blurMask (layer, radius), origin };
}

void drawGlowMask (juce::Graphics& g, const GlowMask& mask, juce::Colour colour)
{
    if (! mask.image.isValid())
        return;

    g.saveState();
    // The mask sits at its origin in the caller's coordinates, so the path's glow lines up with
    // the path itself.
    g.addTransform (juce::AffineTransform::translation (mask.origin.x, mask.origin.y));
    g.setColour (colour);
    fillMask (g, mask.image, {}, colour);
    g.restoreState();
}

void GlowCache::draw (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius)
{
    // The same shape moved by whole units: the same glow, moved.
    if (radius == cachedRadius && path != cachedPath && ! cachedPath.isEmpty())
    {
        // A move by whole units reuses the blur. For a kept shape at (10, 10) drawn again at (13,
        // 10), the move is (3, 0), the moved copy equals path, and only the tint is rebuilt at the
        // shifted origin. A fractional move leaves moved unequal, so the shape is blurred again
        // below.
        const auto move = path.getBounds().getPosition() - cachedPath.getBounds().getPosition();
        const juce::Point<int> whole (juce::roundToInt (move.x), juce::roundToInt (move.y));
        auto moved = cachedPath;
        moved.applyTransform (juce::AffineTransform::translation (whole.toFloat()));

        if (moved == path)
        {
            cachedPath = moved;
            glow = KeptGlow::make (glow.mask, glow.origin + whole, colour);
        }
    }

    // After any reuse above, this matches, so only a new radius or a new shape blurs again.
    if (radius != cachedRadius || path != cachedPath)
    {
        const auto mask = makeGlowMask (path, radius);
        glow = KeptGlow::make (mask.image, mask.origin.toInt(), colour);
        cachedPath = path;
        cachedRadius = radius;
    }
    else if (glow.colour != colour)
    {
        glow = KeptGlow::make (glow.mask, glow.origin, colour);
    }

    glow.draw (g);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> rect, float cornerRadius, bool isSection)
{
    if (isSection)
        drawSectionPlate (g, rect, cornerRadius);
    else
        drawMainPanel (g, rect, cornerRadius);
}

void drawInsetWell (juce::Graphics& g, juce::Rectangle<float> rect, float cornerRadius)
{
    g.setGradientFill (verticalGradient (juce::Colour (0xff101114), juce::Colour (0xff1a1b20), rect));
    g.fillRoundedRectangle (rect, cornerRadius);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine (rect.getX() + cornerRadius, rect.getY() + 0.8f, rect.getRight() - cornerRadius, rect.getY() + 0.8f, 1.4f);
    g.setColour (juce::Colours::white.withAlpha (0.04f));
    g.drawLine (rect.getX() + cornerRadius, rect.getBottom() - 0.8f, rect.getRight() - cornerRadius, rect.getBottom() - 0.8f, 1.0f);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float angleDegrees, float diameter)
{
    const auto d = diameter;
    const auto x0 = centre.x - d / 2.0f, y0 = centre.y - d / 2.0f;

    auto head = radialGradient (juce::Colour (0xff3d4046), { x0 + 0.4f * d, y0 + 0.34f * d }, juce::Colour (0xff0d0e11), { x0 + d, y0 + d });
    head.addColour (0.58, juce::Colour (0xff202226));
    g.setGradientFill (head);
    g.fillEllipse (x0, y0, d, d);

    const auto rim = juce::jmax (d - 0.6f, 0.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (x0 + 0.3f, y0 + 0.3f, rim, rim, 0.6f);

    auto slot = roundedRectPath ({ centre.x - 0.29f * d, centre.y - 0.6f, 0.58f * d, 1.2f }, 0.6f);
    slot.applyTransform (juce::AffineTransform::rotation (angleDegrees * juce::MathConstants<float>::pi / 180.0f, centre.x, centre.y));
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.fillPath (slot);
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, float level, juce::Colour colour, float diameter)
{
    // Levels are clamped, so values above 1 light no brighter than 1.
    level = juce::jlimit (0.0f, 1.0f, level);
    const auto d = diameter;
    const auto x0 = centre.x - d / 2.0f, y0 = centre.y - d / 2.0f;

    g.setGradientFill (radialGradient (juce::Colour (0xff3a3d44), { x0 + 0.4f * d, y0 + 0.35f * d }, juce::Colour (0xff202226), { x0 + d, y0 + d }));
    g.fillEllipse (x0, y0, d, d);

    const auto rim = juce::jmax (d - 0.6f, 0.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (x0 + 0.3f, y0 + 0.3f, rim, rim, 0.8f);

    // Near darkness, only the housing and rim are drawn.
    if (level <= 0.004f)
        return;

    juce::Path lens;
    lens.addEllipse (x0, y0, d, d);
    // The glow's radius is 0.8 of the diameter, truncated. A 10 px LED glows over 8 px.
    drawGlow (g, lens, colour.withAlpha (level * 0.85f), (int) (d * 0.8f));

    // The layer fades the lit lens as a whole by level, so its gradient keeps its shape while
    // dimming.
    g.beginTransparencyLayer (level);
    g.setGradientFill (radialGradient (colour.interpolatedWith (juce::Colours::white, 0.55f), { x0 + 0.4f * d, y0 + 0.35f * d }, colour, { x0 + d / 2.0f, y0 + d }));
    g.fillEllipse (x0, y0, d, d);
    g.endTransparencyLayer();
}

ButtonLedGlows getButtonLedGlows (juce::Colour colour, float level)
{
    level = juce::jmin (level, 1.0f);
    // The negated test also rejects a NaN level.
    if (! (level > 0.01f))
        return {};

    // The wide glow takes half the level as alpha and the narrow glow 0.45 of it. At full light
    // these are 0.5 and 0.45.
    return { true, colour.withAlpha (level * 0.5f), colour.withAlpha (level * 0.45f) };
}

void drawButtonLed (juce::Graphics& g, const juce::Component& button, juce::Colour colour, float level, float cornerRadius)
{
    const auto glows = getButtonLedGlows (colour, level);
    if (! glows.lit)
        return;

    // The button's bounds are in its parent's coordinates, so g must draw in the parent.
    const auto path = roundedRectPath (button.getBounds().toFloat(), cornerRadius);
    drawGlow (g, path, glows.wide, ButtonLedGlows::wideRadius);
    drawGlow (g, path, glows.narrow, ButtonLedGlows::narrowRadius);
}

void drawShadowedText (juce::Graphics& g,
                       const juce::String& text,
                       juce::Rectangle<int> area,
                       juce::Justification justification,
                       juce::Colour colour)
{
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    // A shadow at 80 percent black, one pixel down and right, under the coloured text.
    g.drawText (text, area.translated (1, 1).toFloat(), justification, true);
    g.setColour (colour);
    g.drawText (text, area.toFloat(), justification, true);
}

void drawGlowText (juce::Graphics& g,
                   const juce::String& text,
                   juce::Rectangle<int> area,
                   juce::Justification justification,
                   juce::Colour colour,
                   int glowRadius)
{
    const auto font = g.getCurrentFont();
    juce::GlyphArrangement glyphs;
    // The line is laid out with its baseline at y 0, so the outline is later moved to the computed
    // baseline.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const auto bb = glyphs.getBoundingBox (0, -1, true);

    if (bb.getWidth() > 0.0f && bb.getHeight() > 0.0f)
    {
        // Only approximates where drawText below puts the glyphs; the vertical flags play no part.
        float x = (float) area.getX();
        if (justification.testFlags (juce::Justification::horizontallyCentred))
            x = (float) (area.getX() + area.getWidth() / 2) - bb.getWidth() / 2.0f - bb.getX();
        else if (justification.testFlags (juce::Justification::right))
            x = (float) (area.getX() + area.getWidth()) - bb.getWidth() - bb.getX();

        const auto height = font.getHeight();
        const auto ascent = font.getAscent(), descent = font.getDescent();
        // The font's height is centred in the area, and the ascent's share of it sets the
        // baseline. Area y 0 and height 20 with a 14 px font of ascent 11 and descent 3 give 3 +
        // 11 = 14.
        const auto baseline = (float) area.getY() + ((float) area.getHeight() - height) / 2.0f
                              + height * ascent / (ascent + descent);

        juce::Path outline;
        glyphs.createPath (outline);
        outline.applyTransform (juce::AffineTransform::translation (x, baseline));
        drawRecentGlow (g, outline, colour.withAlpha (0.6f), glowRadius);
    }

    g.setColour (colour);
    // The text is drawn last, in full colour, over its 60 percent glow.
    g.drawText (text, area.toFloat(), justification, true);
}

void drawRoundedOutline (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour, float level)
{
    g.saveState();
    g.reduceClipRegion (roundedRectPath (rect, 8.0f));

    // Rings inset by 3, 8 and 14 units, with strokes of 4.2, 11.2 and 19.6, each fainter than the
    // one before. All of them are clipped to the rounded rectangle.
    constexpr std::pair<float, float> rings[] = { { 3.0f, 0.07f }, { 8.0f, 0.045f }, { 14.0f, 0.025f } };
    for (const auto& [inset, alpha] : rings)
    {
        // The alpha is clamped, so a level above 1 cannot push a ring out of range.
        g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, level * alpha)));
        g.drawRoundedRectangle ({ rect.getX() + inset,
                                  rect.getY() + inset,
                                  juce::jmax (rect.getWidth() - 2.0f * inset, 0.0f),
                                  juce::jmax (rect.getHeight() - 2.0f * inset, 0.0f) },
                                8.0f,
                                1.4f * inset);
    }

    g.restoreState();
}
} // namespace ui
