/*
 * Draws an 88-key keyboard strip in a dark case, with lit keys glowing in an accent colour and the
 * black keys casting a blurred shadow on the white ones. drawKeyboardStrip paints every layer on
 * each call, in this order: case, white keys, white glow, shadow, black keys, black glow.
 * KeyboardStripCache gives the same pixels faster when the strip lies on whole pixels and at most
 * one key is lit. It keeps three stacked pictures of the unlit strip, rebuilt only when the pixel
 * grid or rectangle changes, plus blurred glows per note and colour. Around the lit key it
 * repaints only the area its glow reaches.
 */
#include "ui/KeyboardStrip.h"

#include "ui/Gradients.h"
#include "ui/render/BlurredMask.h"

#include <cmath>
#include <vector>

namespace ui
{
namespace
{
    // Notes 21 to 108 give the 88 keys, starting on a white key.
    constexpr int lowestNote = 21;
    constexpr int highestNote = 108;
    // Must equal the number of white notes in lowestNote..highestNote, because layoutKeys divides
    // the width by it.
    constexpr int whiteKeyCount = 52;
    // The blurred glow and shadow reach up to twice these radii beyond the shape they blur.
    constexpr int glowRadius = 12, shadowRadius = 3;
    // Once this many glows are kept, all of them are dropped together, not just the oldest.
    constexpr size_t maxKeptGlows = 24;

    struct Key
    {
        int note;
        juce::Rectangle<float> bounds;
    };

    struct KeyLayout
    {
        std::vector<Key> white, black;
    };

    // Gives white keys equal slots of width/52 with a one-pixel gap. Each black key is centred on
    // the boundary before the next white key. Example: note 22 follows one white key, so it starts
    // at x + kw - 0.31 kw and is 0.62 kw wide.
    KeyLayout layoutKeys (juce::Rectangle<float> keys)
    {
        KeyLayout layout;
        const auto kw = keys.getWidth() / (float) whiteKeyCount;
        int whitesBefore = 0;

        for (int note = lowestNote; note <= highestNote; ++note)
        {
            if (isBlackKey (note))
            {
                layout.black.push_back ({ note, { keys.getX() + (float) whitesBefore * kw - 0.31f * kw, keys.getY(), 0.62f * kw, 0.58f * keys.getHeight() } });
            }
            else
            {
                layout.white.push_back ({ note, { keys.getX() + (float) whitesBefore * kw, keys.getY(), kw - 1.0f, keys.getHeight() } });
                ++whitesBefore;
            }
        }

        return layout;
    }

    // Insets 4 pixels on every side and clamps to zero, so a strip 8 pixels or narrower has no key
    // area.
    juce::Rectangle<float> keyArea (juce::Rectangle<float> rect)
    {
        return { rect.getX() + 4.0f, rect.getY() + 4.0f, juce::jmax (rect.getWidth() - 8.0f, 0.0f), juce::jmax (rect.getHeight() - 8.0f, 0.0f) };
    }

    void drawCase (juce::Graphics& g, juce::Rectangle<float> rect)
    {
        const auto x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
        g.setGradientFill (verticalGradient (juce::Colour (0xff0c0d10), juce::Colour (0xff16171b), rect));
        g.fillRoundedRectangle (rect, 8.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawLine (x + 8.0f, y + 1.0f, x + w - 8.0f, y + 1.0f, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.04f));
        g.drawLine (x + 8.0f, y + h - 1.0f, x + w - 8.0f, y + h - 1.0f, 1.0f);
    }

    // Floors and ceils the key area to whole pixels, then adds a 16-pixel margin on each side.
    // Blurred layers are built at this size and are cut off at its edges.
    juce::Rectangle<int> layerBounds (juce::Rectangle<float> keys)
    {
        const auto left = (int) std::floor (keys.getX());
        const auto top = (int) std::floor (keys.getY());
        const auto right = (int) std::ceil (keys.getRight());
        const auto bottom = (int) std::ceil (keys.getBottom());
        return { left - 16, top - 16, juce::jmax (0, right - left + 32), juce::jmax (0, bottom - top + 32) };
    }

    void fillKeyShapes (juce::Graphics& g, const std::vector<Key>& keys)
    {
        for (const auto& key : keys)
            g.fillPath (makeKeyPath (key.bounds, 2.0f));
    }

    // Light rising from the bottom of a key, at least 15 % of its height.
    void drawRisingLight (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> r, float lit, juce::Colour colour, bool withMiddleStop)
    {
        // The band is at least 15 % of the key's height, so a faint level still shows. Example:
        // lit 0.5 on a 100-pixel key starts the band 50 pixels above the bottom.
        const auto bottom = r.getBottom();
        const auto top = bottom - juce::jmax (lit, 0.15f) * r.getHeight();

        g.saveState();
        g.reduceClipRegion (path);
        // The band fades from fully transparent at its top to the full colour at the bottom.
        auto light = linearGradient (colour.withAlpha (0.0f), { r.getX(), top }, colour, { r.getX(), bottom });
        if (withMiddleStop)
            light.addColour (0.4, colour.withAlpha (0.85f));
        g.setGradientFill (light);
        g.fillRect (r.getX(), top, r.getWidth(), juce::jmax (bottom - top, 0.0f));
        g.restoreState();
    }

    void drawTopLine (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float thickness)
    {
        g.setColour (colour);
        g.drawLine (r.getX() + 1.0f, r.getY() + 0.8f, r.getRight() - 1.0f, r.getY() + 0.8f, thickness);
    }

    // Renders every lit key's shape into one white mask and blurs it in the colour. It then
    // redraws each lit key over the glow so the key itself stays sharp.
    void drawKeyGroup (juce::Graphics& g,
                       const std::vector<Key>& keys,
                       const std::function<float (int)>& litLevel,
                       juce::Colour colour,
                       juce::Rectangle<int> bounds,
                       void (*drawKey) (juce::Graphics&, juce::Rectangle<float>, float, juce::Colour))
    {
        std::vector<Key> lit;
        for (const auto& key : keys)
            if (litLevel (key.note) > 0.0f)
                lit.push_back (key);

        const auto layer = renderGlowLayer (bounds, [&lit] (juce::Graphics& lg)
                                            { fillKeyShapes (lg, lit); });
        drawBlurredLayer (g, layer, bounds, colour);

        for (const auto& key : lit)
            drawKey (g, key.bounds, litLevel (key.note), colour);
    }
} // namespace

bool isBlackKey (int note)
{
    // The double modulo keeps negative notes in 0..11. Example: note 22 gives 10 (black), note -1
    // gives 11 (white).
    switch (((note % 12) + 12) % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

// Only the two bottom corners are rounded. The radius is clamped to half the width and height, so
// narrow keys still close.
juce::Path makeKeyPath (juce::Rectangle<float> rect, float radius)
{
    const auto x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    const auto rx = juce::jmin (radius, w / 2.0f);
    const auto ry = juce::jmin (radius, h / 2.0f);

    juce::Path p;
    p.startNewSubPath (x, y);
    p.lineTo (x + w, y);
    p.lineTo (x + w, y + h - ry);
    p.cubicTo (x + w, y + h - 0.45f * ry, x + w - 0.45f * rx, y + h, x + w - rx, y + h);
    p.lineTo (x + rx, y + h);
    p.cubicTo (x + 0.45f * rx, y + h, x, y + h - 0.45f * ry, x, y + h - ry);
    p.closeSubPath();
    return p;
}

void drawWhiteKey (juce::Graphics& g, juce::Rectangle<float> rect, float lit, juce::Colour colour)
{
    const auto path = makeKeyPath (rect, 2.0f);
    const auto x = rect.getX(), w = rect.getWidth(), bottom = rect.getBottom();

    // A fully lit key is filled with the accent itself and skips the grey face, the rising light
    // and the bottom shade.
    if (lit >= 0.999f)
    {
        g.setGradientFill (verticalGradient (colour.brighter (0.1f), colour.darker (0.08f), rect));
        g.fillPath (path);
        drawTopLine (g, rect, juce::Colours::white.withAlpha (0.7f), 1.2f);
        return;
    }

    auto face = verticalGradient (juce::Colour (0xffcfd2dc), juce::Colour (0xff8b8f9e), rect);
    face.addColour (0.68, juce::Colour (0xffa9adbb));
    g.setGradientFill (face);
    g.fillPath (path);

    if (lit > 0.0f)
        drawRisingLight (g, path, rect, lit, colour, true);

    drawTopLine (g, rect, juce::Colours::white.withAlpha (0.6f), 1.0f);

    // Darkens the bottom 5 pixels, clipped to the key's outline.
    g.saveState();
    g.reduceClipRegion (path);
    g.setGradientFill (linearGradient (clearBlack, { x, bottom - 5.0f }, juce::Colours::black.withAlpha (0.28f), { x, bottom }));
    g.fillRect (x, bottom - 5.0f, w, 5.0f);
    g.restoreState();
}

void drawBlackKey (juce::Graphics& g, juce::Rectangle<float> rect, float lit, juce::Colour colour)
{
    const auto path = makeKeyPath (rect, 2.0f);

    if (lit >= 0.999f)
    {
        g.setGradientFill (verticalGradient (colour.brighter (0.15f), colour.darker (0.05f), rect));
        g.fillPath (path);
        drawTopLine (g, rect, juce::Colours::white.withAlpha (0.6f), 1.0f);
        return;
    }

    g.setGradientFill (verticalGradient (juce::Colour (0xff26282d), juce::Colour (0xff0c0d10), rect));
    g.fillPath (path);

    if (lit > 0.0f)
        drawRisingLight (g, path, rect, lit, colour, false);

    drawTopLine (g, rect, juce::Colours::white.withAlpha (0.14f), 1.0f);
}

// The translation lets painter draw in the target's own coordinates. White paint on a transparent
// ARGB image leaves the mask in the alpha channel.
juce::Image renderGlowLayer (juce::Rectangle<int> bounds, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image layer (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    juce::Graphics lg (layer);
    lg.addTransform (juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY()));
    lg.setColour (juce::Colours::white);
    painter (lg);
    return layer;
}

// Moves the layer back to where bounds lies and blurs it at radius 12, matching glowRadius, at 85
// % alpha.
void drawBlurredLayer (juce::Graphics& g, const juce::Image& layer, juce::Rectangle<int> bounds, juce::Colour colour)
{
    g.saveState();
    g.addTransform (juce::AffineTransform::translation ((float) bounds.getX(), (float) bounds.getY()));
    drawMaskShadow (g, layer, colour.withAlpha (0.85f), 12, {});
    g.restoreState();
}

void drawKeyboardStrip (juce::Graphics& g,
                        juce::Rectangle<float> rect,
                        const std::function<float (int)>& litLevel,
                        juce::Colour colour)
{
    drawCase (g, rect);

    const auto keys = keyArea (rect);
    // With no key area, only the case is drawn.
    if (keys.getWidth() <= 0.0f)
        return;

    const auto layout = layoutKeys (keys);
    const auto bounds = layerBounds (keys);

    bool whiteLit = false, blackLit = false;
    size_t whiteIndex = 0;
    // White keys are drawn in the same note order layoutKeys used, so whiteIndex stays in step
    // with layout.white. Black keys are left for later so they lie over the white glow and the
    // shadow.
    for (int note = lowestNote; note <= highestNote; ++note)
    {
        const auto level = litLevel (note);
        if (isBlackKey (note))
        {
            blackLit = blackLit || level > 0.0f;
        }
        else
        {
            whiteLit = whiteLit || level > 0.0f;
            drawWhiteKey (g, layout.white[whiteIndex++].bounds, level, colour);
        }
    }

    // The white glow goes under the shadow and the black keys; the black glow comes last, over
    // everything.
    if (whiteLit)
        drawKeyGroup (g, layout.white, litLevel, colour, bounds, drawWhiteKey);

    // The black keys cast a shadow on the white ones.
    if (! layout.black.empty())
    {
        const auto shadowLayer = renderGlowLayer (bounds, [&layout] (juce::Graphics& lg)
                                                  { fillKeyShapes (lg, layout.black); });
        g.saveState();
        g.addTransform (juce::AffineTransform::translation ((float) bounds.getX(), (float) bounds.getY()));
        drawMaskShadow (g, shadowLayer, juce::Colours::black.withAlpha (0.7f), shadowRadius, { 0, 2 });
        g.restoreState();
    }

    for (const auto& key : layout.black)
        drawBlackKey (g, key.bounds, litLevel (key.note), colour);

    if (blackLit)
        drawKeyGroup (g, layout.black, litLevel, colour, bounds, drawBlackKey);
}

//==============================================================================
namespace
{
    // Keys whose pixels may lie in area.
    bool touches (const Key& key, juce::Rectangle<int> area)
    {
        // Uses the key's covering integer rectangle, so a key with even one partial pixel in area
        // counts.
        return key.bounds.getSmallestIntegerContainer().intersects (area);
    }
} // namespace

struct KeyboardStripCache::Layout
{
    KeyLayout keys;
};

KeyboardStripCache::KeyboardStripCache() = default;
KeyboardStripCache::~KeyboardStripCache() = default;

// Keyed by note and ARGB colour, so a new colour makes new entries. The glow depends on layerArea,
// which is why draw clears glows whenever it rebuilds its pictures.
const KeyboardStripCache::Glow& KeyboardStripCache::glowOf (int note, juce::Rectangle<float> keyBounds, juce::Colour colour)
{
    const auto id = std::make_pair (note, colour.getARGB());
    auto found = glows.find (id);

    if (found == glows.end())
    {
        if (glows.size() >= maxKeptGlows)
            glows.clear();

        // The layer's blur never reaches further than 2 x radius from the key, and stops at the
        // layer's edges: blurring only that part gives the same pixels.
        const auto area = keyBounds.getSmallestIntegerContainer().expanded (2 * glowRadius + 1).getIntersection (layerArea);
        const auto mask = renderGlowLayer (area, [keyBounds] (juce::Graphics& lg)
                                           { lg.fillPath (makeKeyPath (keyBounds, 2.0f)); });
        // The 0.85 alpha matches drawBlurredLayer, so a kept glow looks like the full draw's glow.
        found = glows.emplace (id, Glow::make (blurMask (mask, glowRadius), area.getPosition(), colour.withAlpha (0.85f))).first;
    }

    return found->second;
}

void KeyboardStripCache::draw (juce::Graphics& g, juce::Rectangle<float> rect, const std::function<float (int)>& litLevel, juce::Colour colour)
{
    const auto keys = keyArea (rect);
    const auto area = keys.getSmallestIntegerContainer();

    // litNote ends as the last lit note, or -1 when none is lit.
    int litNote = -1, litCount = 0;
    for (int note = lowestNote; note <= highestNote; ++note)
    {
        if (litLevel (note) > 0.0f)
        {
            litNote = note;
            ++litCount;
        }
    }

    // Only a strip on whole pixels has an interior that its case covers with opaque pixels; the
    // white keys must keep their pixel apart.
    if (keys.getWidth() < 2.0f * (float) whiteKeyCount || keys.getHeight() <= 0.0f || area.toFloat() != keys || litCount > 1)
    {
        drawKeyboardStrip (g, rect, litLevel, colour);
        return;
    }

    // The 88 keys are laid out once per strip rectangle.
    if (layoutKept == nullptr || rect != cachedRect)
    {
        layoutKept = std::make_unique<Layout> (Layout { layoutKeys (keys) });
    }

    const auto& layout = layoutKept->keys;
    const auto grid = pixelGridOf (g);
    // The colour is not part of the test because unlit keys paint no accent. The stages stack:
    // whites (case and white keys), shaded (plus shadow), unlit (plus black keys).
    if (! unlit.isFor (grid, area) || rect != cachedRect)
    {
        cachedRect = rect;
        interior = area;
        layerArea = layerBounds (keys);
        glows.clear();

        whites.create (grid, area, false);
        whites.paintOver ([&] (juce::Graphics& ig)
                          {
                           drawCase (ig, rect);
                           for (const auto& key : layout.white)
                               drawWhiteKey (ig, key.bounds, 0.0f, colour); });

        const auto mask = renderGlowLayer (layerArea, [&layout] (juce::Graphics& lg)
                                           { fillKeyShapes (lg, layout.black); });
        shadow = Glow::make (blurMask (mask, shadowRadius), layerArea.getPosition() + juce::Point<int> (0, 2), juce::Colours::black.withAlpha (0.7f));

        shaded = whites.copy();
        shaded.paintOver ([this] (juce::Graphics& ig)
                          { shadow.draw (ig); });

        unlit = shaded.copy();
        unlit.paintOver ([&] (juce::Graphics& ig)
                         {
                           for (const auto& key : layout.black)
                               drawBlackKey (ig, key.bounds, 0.0f, colour); });
    }

    // With litNote at -1 no key matches, and litKey stays null.
    const Key* litKey = nullptr;
    for (const auto* group : { &layout.white, &layout.black })
        for (const auto& key : *group)
            if (key.note == litNote)
                litKey = &key;

    const auto litIsBlack = litKey != nullptr && isBlackKey (litNote);
    const Glow* glow = litKey != nullptr ? &glowOf (litNote, litKey->bounds, colour) : nullptr;

    // Around the interior: the case and what the glow and the shadow throw over it, as drawn.
    g.saveState();
    g.excludeClipRegion (interior);
    drawCase (g, rect);
    if (glow != nullptr && ! litIsBlack)
        glow->draw (g);
    shadow.draw (g);
    if (glow != nullptr && litIsBlack)
        glow->draw (g);
    g.restoreState();

    // The unlit picture covers the whole interior; only the glow's reach is then redrawn.
    unlit.draw (g);

    if (litKey == nullptr)
        return;

    // Where the glow reaches, the keys are drawn again over the stage that lies under the glow.
    const auto level = litLevel (litNote);
    // The key's pixels widened by the glow's full extent and kept within the interior. Everything
    // the glow changes lies inside this area.
    const auto reach = litKey->bounds.getSmallestIntegerContainer().expanded (2 * glowRadius + 1).getIntersection (interior);
    g.saveState();
    g.reduceClipRegion (reach);

    if (litIsBlack)
    {
        // Rebuilds the full draw's stack: case, whites and shadow, then black keys with only the
        // lit one at its level, then the glow, then the lit key again on top.
        shaded.draw (g);
        for (const auto& key : layout.black)
            if (touches (key, reach))
                drawBlackKey (g, key.bounds, key.note == litNote ? level : 0.0f, colour);
        glow->draw (g);
        drawBlackKey (g, litKey->bounds, level, colour);
    }
    else
    {
        // White keys lie a pixel apart: the lit key's own pixels hold no other white key.
        whites.draw (g);
        g.saveState();
        g.reduceClipRegion (litKey->bounds.getSmallestIntegerContainer());
        drawCase (g, rect);
        g.restoreState();

        // The key is drawn both under and over its glow, as drawKeyboardStrip does. The shadow and
        // black keys follow, as in the full draw.
        drawWhiteKey (g, litKey->bounds, level, colour);
        glow->draw (g);
        drawWhiteKey (g, litKey->bounds, level, colour);
        shadow.draw (g);
        for (const auto& key : layout.black)
            if (touches (key, reach))
                drawBlackKey (g, key.bounds, 0.0f, colour);
    }

    g.restoreState();
}
} // namespace ui
