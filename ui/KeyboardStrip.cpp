#include "ui/KeyboardStrip.h"

#include "ui/Gradients.h"

#include <cmath>
#include <vector>

namespace ui
{
namespace
{
    constexpr int lowestNote = 21;
    constexpr int highestNote = 108;
    constexpr int whiteKeyCount = 52;

    struct Key
    {
        int note;
        juce::Rectangle<float> bounds;
    };

    struct KeyLayout
    {
        std::vector<Key> white, black;
    };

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
        const auto bottom = r.getBottom();
        const auto top = bottom - juce::jmax (lit, 0.15f) * r.getHeight();

        g.saveState();
        g.reduceClipRegion (path);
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

juce::Image renderGlowLayer (juce::Rectangle<int> bounds, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image layer (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    juce::Graphics lg (layer);
    lg.addTransform (juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY()));
    lg.setColour (juce::Colours::white);
    painter (lg);
    return layer;
}

void drawBlurredLayer (juce::Graphics& g, const juce::Image& layer, juce::Rectangle<int> bounds, juce::Colour colour)
{
    g.saveState();
    g.addTransform (juce::AffineTransform::translation ((float) bounds.getX(), (float) bounds.getY()));
    juce::DropShadow (colour.withAlpha (0.85f), 12, {}).drawForImage (g, layer);
    g.restoreState();
}

void drawKeyboardStrip (juce::Graphics& g,
                        juce::Rectangle<float> rect,
                        const std::function<float (int)>& litLevel,
                        juce::Colour colour)
{
    const auto x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();

    g.setGradientFill (verticalGradient (juce::Colour (0xff0c0d10), juce::Colour (0xff16171b), rect));
    g.fillRoundedRectangle (rect, 8.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawLine (x + 8.0f, y + 1.0f, x + w - 8.0f, y + 1.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.04f));
    g.drawLine (x + 8.0f, y + h - 1.0f, x + w - 8.0f, y + h - 1.0f, 1.0f);

    const juce::Rectangle<float> keys (x + 4.0f, y + 4.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (h - 8.0f, 0.0f));
    if (keys.getWidth() <= 0.0f)
        return;

    const auto layout = layoutKeys (keys);
    const auto bounds = layerBounds (keys);

    bool whiteLit = false, blackLit = false;
    size_t whiteIndex = 0;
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

    if (whiteLit)
        drawKeyGroup (g, layout.white, litLevel, colour, bounds, drawWhiteKey);

    // The black keys cast a shadow on the white ones.
    if (! layout.black.empty())
    {
        const auto shadowLayer = renderGlowLayer (bounds, [&layout] (juce::Graphics& lg)
                                                  { fillKeyShapes (lg, layout.black); });
        g.saveState();
        g.addTransform (juce::AffineTransform::translation ((float) bounds.getX(), (float) bounds.getY()));
        juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 3, { 0, 2 }).drawForImage (g, shadowLayer);
        g.restoreState();
    }

    for (const auto& key : layout.black)
        drawBlackKey (g, key.bounds, litLevel (key.note), colour);

    if (blackLit)
        drawKeyGroup (g, layout.black, litLevel, colour, bounds, drawBlackKey);
}
} // namespace ui
