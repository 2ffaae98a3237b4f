#include "ui/KeyFaceAndKnob.h"

#include "ui/DrawingPrimitives.h"
#include "ui/Geometry.h"
#include "ui/Gradients.h"
#include "ui/render/KeptBlends.h"
#include "ui/render/KeptPixels.h"
#include "ui/render/PixelPicture.h"
#include "ui/render/RecentlyUsed.h"
#include "ui/render/SoftwareTarget.h"

#include <array>
#include <cmath>

namespace ui
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float sweepStart = 1.25f * pi;
    constexpr float sweepEnd = 2.75f * pi;

    juce::Rectangle<float> circle (float cx, float cy, float radius)
    {
        return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
    }

    juce::Path arc (float cx, float cy, float radius, float from, float to)
    {
        juce::Path p;
        p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        return p;
    }

    // The value arc's glow, blurred once per arc: the window repaints knobs whose value has not
    // moved (the output panel's at every refresh, any knob under a repainted strip). A few arcs
    // are kept, the oldest replaced first; the pixels are drawGlow's.
    const GlowMask& valueArcGlow (const juce::Path& outline)
    {
        struct Entry
        {
            juce::Path outline;
            GlowMask mask;
        };

        static std::array<Entry, 24> entries;
        static size_t next = 0;

        for (const auto& e : entries)
            if (e.mask.image.isValid() && e.outline == outline)
                return e.mask;

        auto& e = entries[next];
        next = (next + 1) % entries.size();
        e.outline = outline;
        e.mask = makeGlowMask (outline, 9);
        return e.mask;
    }

    juce::PathStrokeType arcStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::butt };
    }

    juce::Point<float> polar (float cx, float cy, float radius, float angle)
    {
        return { cx + std::sin (angle) * radius, cy - std::cos (angle) * radius };
    }

    // Perceived brightness of a colour, 0..1.
    float perceivedBrightness (juce::Colour c)
    {
        const auto r = c.getFloatRed(), gr = c.getFloatGreen(), b = c.getFloatBlue();
        return std::sqrt (0.241f * r * r + 0.691f * gr * gr + 0.068f * b * b);
    }

    void paintFaceLight (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour accent)
    {
        const auto x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
        auto light = verticalGradient (accent.interpolatedWith (juce::Colours::white, 0.18f), accent.interpolatedWith (juce::Colours::black, 0.22f), rect);
        light.addColour (0.52, accent);
        g.setGradientFill (light);
        g.fillRoundedRectangle (rect, 4.0f);

        g.setGradientFill (linearGradient (clearBlack, { x, y + h - 7.0f }, juce::Colours::black.withAlpha (0.28f), { x, y + h }));
        g.fillRoundedRectangle ({ x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, 4.0f);

        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.drawLine (x + 4.0f, y + 1.0f, x + w - 4.0f, y + 1.0f, 1.0f);

        g.setColour (accent.interpolatedWith (juce::Colours::black, 0.55f));
        g.drawRoundedRectangle (halfPixelRect (rect), 4.0f, 1.0f);
    }

    // The whole light is one layer so that it fades as a unit. Selectors fade their keys at every
    // frame while the light itself never changes: it is drawn once per place on the pixel grid,
    // size and accent, and blended at its level as the layer would be.
    void drawFaceLight (juce::Graphics& g, juce::Rectangle<float> rect, float lit, juce::Colour accent)
    {
        struct Entry
        {
            PixelGrid grid;
            juce::Rectangle<float> rect;
            juce::uint32 accent = 0;
            PixelPicture picture;
        };

        static RecentlyUsed<Entry, 32> entries;

        const auto grid = pixelGridOf (g);
        const auto& entry = entries.find ([&] (const Entry& e)
                                          { return e.grid == grid && e.rect == rect && e.accent == accent.getARGB(); },
                                          [&] (Entry& e)
                                          {
                                              e.grid = grid;
                                              e.rect = rect;
                                              e.accent = accent.getARGB();
                                              e.picture.create (grid, rect.getSmallestIntegerContainer(), false);
                                              e.picture.paintOver ([&] (juce::Graphics& lg)
                                                                   { paintFaceLight (lg, rect, accent); });
                                          });

        entry.picture.drawFaded (g, lit);
    }
} // namespace

namespace
{
    constexpr float faceRadius = 4.0f;

    // The face's operations, one at a time: its fill, its outline and, raised, its top light.
    void drawFaceBodyPart (juce::Graphics& g, juce::Rectangle<float> rect, bool down, int part)
    {
        const auto x = rect.getX(), y = rect.getY(), w = rect.getWidth();

        if (part == 0)
        {
            const juce::Colour raisedTop (0xff30323a), raisedBottom (0xff191a1e);
            auto face = verticalGradient (down ? raisedBottom : raisedTop, down ? raisedTop : raisedBottom, rect);
            face.addColour (0.46, juce::Colour (0xff23252b));
            g.setGradientFill (face);
            g.fillRoundedRectangle (rect, faceRadius);
        }
        else if (part == 1)
        {
            g.setColour (juce::Colour (0xff0b0c0e));
            g.drawRoundedRectangle (halfPixelRect (rect), faceRadius, 1.0f);
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha (0.14f));
            g.drawLine (x + 3.0f, y + 1.0f, x + w - 3.0f, y + 1.0f, 1.0f);
        }
    }

    int faceBodyParts (bool down)
    {
        return down ? 2 : 3;
    }

    void drawFaceBody (juce::Graphics& g, juce::Rectangle<float> rect, bool down)
    {
        for (int part = 0; part < faceBodyParts (down); ++part)
            drawFaceBodyPart (g, rect, down, part);
    }

    // Inside its round corners the face's fill covers every pixel: there a face is the same over
    // anything, and is copied from its picture; only its edges are drawn. On a renderer that only
    // watches what is drawn, drawn whole.
    void drawKeptFaceBody (juce::Graphics& g, juce::Rectangle<float> rect, bool down)
    {
        const auto left = (int) std::ceil (rect.getX()) + 1, right = (int) std::floor (rect.getRight()) - 1;
        const auto top = (int) std::ceil (rect.getY() + faceRadius) + 1, bottom = (int) std::floor (rect.getBottom() - faceRadius) - 1;
        if (softwareStateOf (g) == nullptr || right - left < 4 || bottom - top < 4)
        {
            drawFaceBody (g, rect, down);
            return;
        }

        struct Entry
        {
            PixelGrid grid;
            juce::Rectangle<float> rect;
            bool down = false;
            PixelPicture picture;
        };

        static RecentlyUsed<Entry, 48> entries;

        const auto grid = pixelGridOf (g);
        const auto& entry = entries.find ([&] (const Entry& e)
                                          { return e.grid == grid && e.rect == rect && e.down == down; },
                                          [&] (Entry& e)
                                          {
                                              e.grid = grid;
                                              e.rect = rect;
                                              e.down = down;
                                              e.picture.create (grid, rect.getSmallestIntegerContainer().expanded (1), false);
                                              e.picture.paintOver ([&] (juce::Graphics& fg)
                                                                   { drawFaceBody (fg, rect, down); });
                                          });

        const juce::Rectangle<int> inside (left, top, right - left, bottom - top);
        entry.picture.drawOpaque (g, inside);

        // The edges blend the same pixels over whatever lies beneath at every frame of a fade.
        static KeptBlends edges (96);
        const juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion (inside);
        edges.draw (g,
                    rect.getSmallestIntegerContainer().expanded (1),
                    { stateWord (rect.getX()), stateWord (rect.getY()), stateWord (rect.getWidth()), stateWord (rect.getHeight()), down ? 1u : 0u },
                    faceBodyParts (down),
                    [&] (juce::Graphics& eg, int part)
                    { drawFaceBodyPart (eg, rect, down, part); });
    }
} // namespace

juce::Colour drawButtonFace (juce::Graphics& g,
                             juce::Rectangle<float> rect,
                             float lit,
                             juce::Colour accent,
                             bool highlighted,
                             bool down)
{
    lit = juce::jlimit (0.0f, 1.0f, lit);
    drawKeptFaceBody (g, rect, down);

    const juce::Colour label (highlighted ? 0xffe8eaf1 : 0xffc0c4d0);
    if (lit <= 0.004f)
        return label;

    drawFaceLight (g, rect, lit, accent);

    const juce::Colour target (perceivedBrightness (accent) > 0.45f ? 0xff07120d : 0xffd6d9e4);
    return label.interpolatedWith (target, lit);
}

namespace
{
    void drawKnobNow (juce::Graphics& g, juce::Rectangle<float> rect, float value, juce::Colour colour, bool bipolar);
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> rect, float value, juce::Colour colour, bool bipolar, int valueCount)
{
    // The window draws its knobs again at every refresh that reaches them, most of them unmoved:
    // a knob drawn once for a value is copied from then on (every knob of the window, each at a
    // few values). A knob of a few values keeps every one of them apart from the rest, which a
    // host that moves every knob at each refresh would push out (an octave knob, a division).
    static KeptPixels kept (64), keptFewValued (72);
    auto& cache = valueCount > 1 && valueCount <= maxKeptKnobValues ? keptFewValued : kept;

    value = juce::jlimit (0.0f, 1.0f, value);
    const DrawingState state { stateWord (rect.getX()), stateWord (rect.getY()), stateWord (rect.getWidth()), stateWord (rect.getHeight()), stateWord (value), colour.getARGB(), bipolar ? 1u : 0u, 0u };
    // The value arc's glow reaches past the knob by up to twice its radius.
    const auto reach = rect.getSmallestIntegerContainer().expanded (2 * 9 + 2);
    cache.draw (g, reach, state, [&] (juce::Graphics& kg)
                { drawKnobNow (kg, rect, value, colour, bipolar); });
}

namespace
{
    // Eleven ticks, the cap's two shadows, the cap, its rim light and rim shade, thirty knurl lines,
    // and the centre cap's shadow, cap and rim light.
    constexpr int knobCapParts = 49;

    // A line along the radius at angle, from one distance from the centre to another.
    void drawSpoke (juce::Graphics& g, float cx, float cy, float from, float to, float angle, float width)
    {
        g.drawLine (juce::Line<float> (polar (cx, cy, from, angle), polar (cx, cy, to, angle)), width);
    }

    // One of the knob's parts over its value arc, alone.
    void drawKnobCapPart (juce::Graphics& g, juce::Rectangle<float> rect, int part)
    {
        const auto r = juce::jmin (rect.getWidth(), rect.getHeight()) / 2.0f;
        const auto cx = rect.getCentreX(), cy = rect.getCentreY();
        const auto r2 = 0.641f * r, r3 = 0.308f * r;

        if (part <= 10)
        {
            // Ticks every 27 degrees over the sweep.
            g.setColour (juce::Colours::white.withAlpha (0.22f));
            drawSpoke (g, cx, cy, 0.879f * r, 0.941f * r, sweepStart + (float) part * 0.15f * pi, juce::jmax (0.028f * r, 1.0f));
        }
        else if (part == 11)
        {
            // Cap with its shadow, rim light and rim shade.
            g.setColour (juce::Colours::black.withAlpha (0.3f));
            g.fillEllipse (circle (cx, cy + 0.1f * r, r2 + 0.1f * r));
        }
        else if (part == 12)
        {
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillEllipse (circle (cx, cy + 0.06f * r, r2 + 0.04f * r));
        }
        else if (part == 13)
        {
            auto cap = radialGradient (juce::Colour (0xff3a3d44), { cx, cy - 0.4f * r2 }, juce::Colour (0xff101114), { cx, cy + 0.96f * r2 });
            cap.addColour (0.42, juce::Colour (0xff26282d));
            cap.addColour (0.72, juce::Colour (0xff191a1e));
            g.setGradientFill (cap);
            g.fillEllipse (circle (cx, cy, r2));
        }
        else if (part == 14)
        {
            g.setColour (juce::Colours::white.withAlpha (0.22f));
            g.strokePath (arc (cx, cy, r2 - 1.0f, -1.1f, 1.1f), arcStroke (juce::jmax (0.035f * r, 1.0f)));
        }
        else if (part == 15)
        {
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.strokePath (arc (cx, cy, r2 - 2.0f, pi - 1.2f, pi + 1.2f), arcStroke (juce::jmax (0.08f * r, 1.5f)));
        }
        else if (part <= 45)
        {
            // Knurl.
            g.setColour (juce::Colours::white.withAlpha (0.1f));
            drawSpoke (g, cx, cy, 0.42f * r, 0.615f * r, (float) (part - 16) * 2.0f * pi / 30.0f, juce::jmax (0.022f * r, 0.8f));
        }
        else if (part == 46)
        {
            // Centre cap.
            g.setColour (juce::Colours::black.withAlpha (0.4f));
            g.fillEllipse (circle (cx, cy + 0.03f * r, r3 + 0.025f * r));
        }
        else if (part == 47)
        {
            auto centre = radialGradient (juce::Colour (0xff33363d), { cx, cy - 0.36f * r3 }, juce::Colour (0xff16171b), { cx, cy + r3 });
            centre.addColour (0.7, juce::Colour (0xff202226));
            g.setGradientFill (centre);
            g.fillEllipse (circle (cx, cy, r3));
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.strokePath (arc (cx, cy, r3 - 0.8f, -1.2f, 1.2f), arcStroke (1.0f));
        }
    }

    void drawKnobNow (juce::Graphics& g, juce::Rectangle<float> rect, float value, juce::Colour colour, bool bipolar)
    {
        const auto r = juce::jmin (rect.getWidth(), rect.getHeight()) / 2.0f;
        const auto cx = rect.getCentreX(), cy = rect.getCentreY();
        const auto a = sweepStart + juce::jlimit (0.0f, 1.0f, value) * 1.5f * pi;

        // Bezel and track: the same under every value, over the same panel, so kept apart from it
        // (they stay well inside the knob's rectangle).
        const auto arcRadius = 0.753f * r;
        const auto stroke = arcStroke (0.186f * r);
        static KeptPixels bases (48);
        bases.drawWithin (g, rect.getSmallestIntegerContainer().expanded (2), { stateWord (rect.getX()), stateWord (rect.getY()), stateWord (rect.getWidth()), stateWord (rect.getHeight()) }, [&] (juce::Graphics& bg)
                          {
            const auto r1 = 0.95f * r;
            auto bezel = radialGradient (juce::Colour (0xff0c0d10), { cx, cy - 0.24f * r1 }, juce::Colour (0xff26282e), { cx, cy + 0.9f * r1 });
            bezel.addColour (0.7, juce::Colour (0xff17181c));
            bg.setGradientFill (bezel);
            bg.fillEllipse (circle (cx, cy, r1));

            bg.setColour (juce::Colours::black.withAlpha (0.5f));
            bg.strokePath (arc (cx, cy, arcRadius, sweepStart, sweepEnd), stroke); });

        // Value arc.
        const auto s = bipolar ? 2.0f * pi : sweepStart;
        const auto valueArc = arc (cx, cy, arcRadius, s, a);
        if (std::abs (a - s) > 0.05f)
        {
            juce::Path outline;
            stroke.createStrokedPath (outline, valueArc);
            drawGlowMask (g, valueArcGlow (outline), colour.withAlpha (0.45f));
        }
        g.setColour (colour);
        g.strokePath (valueArc, stroke);

        // Ticks, cap, knurl and centre: the same pixels over any value arc beneath them.
        static KeptBlends caps (64);
        caps.draw (g,
                   rect.getSmallestIntegerContainer().expanded (2),
                   { stateWord (rect.getX()), stateWord (rect.getY()), stateWord (rect.getWidth()), stateWord (rect.getHeight()) },
                   knobCapParts,
                   [&] (juce::Graphics& cg, int part)
                   { drawKnobCapPart (cg, rect, part); });

        // Pointer: a capsule from 0.24r to 0.65r above the centre, turned to the value.
        const auto pw = juce::jmax (0.077f * r, 2.2f);
        auto pointer = roundedRectPath ({ cx - pw / 2.0f, cy - 0.65f * r, pw, 0.41f * r }, pw / 2.0f);
        pointer.applyTransform (juce::AffineTransform::rotation (a, cx, cy));
        g.setGradientFill (linearGradient (colour, polar (cx, cy, 0.65f * r, a), colour.interpolatedWith (juce::Colours::black, 0.7f), polar (cx, cy, 0.24f * r, a)));
        g.fillPath (pointer);
    }
} // namespace
} // namespace ui
