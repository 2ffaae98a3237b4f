#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace uitest
{
// A transparent ARGB canvas.
inline juce::Image makeCanvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

// Renders painter into a fresh transparent canvas.
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& painter)
{
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);
    painter (g);
    return image;
}

// How a window may paint a component: on a display of some scale, with the component's origin
// (in units) anywhere, dimmed in a transparency layer below full alpha, through a clip (in the
// canvas's units).
struct PaintingWay
{
    const char* what;
    float scale;
    juce::Point<float> origin;
    float alpha;
    juce::Rectangle<int> clip;
};

// Paints onto canvas that way: painter draws at the component's origin.
inline void paintThe (juce::Image& canvas, const PaintingWay& way, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (way.scale));
    g.reduceClipRegion (way.clip);
    g.addTransform (juce::AffineTransform::translation (way.origin));
    if (way.alpha < 1.0f)
        g.beginTransparencyLayer (way.alpha);

    painter (g);

    if (way.alpha < 1.0f)
        g.endTransparencyLayer();
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// Makes a look-and-feel the desktop's default for a scope, as the editor does, so that fonts
// resolve to its typeface; fonts already resolved are forgotten on the way in and out.
class ScopedDefaultLookAndFeel
{
public:
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lf)
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lf);
        juce::Typeface::clearTypefaceCache();
    }

    ~ScopedDefaultLookAndFeel()
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    ScopedDefaultLookAndFeel (const ScopedDefaultLookAndFeel&) = delete;
    ScopedDefaultLookAndFeel& operator= (const ScopedDefaultLookAndFeel&) = delete;
};

inline float brightness (juce::Colour p)
{
    return (float) (p.getRed() + p.getGreen() + p.getBlue()) / 3.0f;
}

// The software renderer, also noting what the drawing code asks of it: every fill with the fill
// type in force, every glyph with its font and fill.
class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct PathFill
    {
        juce::Rectangle<float> bounds;
        juce::FillType fill;
    };

    struct Glyph
    {
        juce::Font font;
        juce::FillType fill;
    };

    explicit RecordingRenderer (const juce::Image& image) :
        juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void setFill (const juce::FillType& f) override
    {
        currentFill = f;
        juce::LowLevelGraphicsSoftwareRenderer::setFill (f);
    }

    // The fill in force is part of the saved state.
    void saveState() override
    {
        savedFills.push_back (currentFill);
        juce::LowLevelGraphicsSoftwareRenderer::saveState();
    }

    void restoreState() override
    {
        popFill();
        juce::LowLevelGraphicsSoftwareRenderer::restoreState();
    }

    void beginTransparencyLayer (float opacity) override
    {
        savedFills.push_back (currentFill);
        juce::LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        popFill();
        juce::LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        pathFills.push_back ({ path.getBoundsTransformed (t), currentFill });
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ getFont(), currentFill });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    std::vector<PathFill> pathFills;
    std::vector<Glyph> glyphs;

private:
    void popFill()
    {
        if (! savedFills.empty())
        {
            currentFill = savedFills.back();
            savedFills.pop_back();
        }
    }

    juce::FillType currentFill;
    std::vector<juce::FillType> savedFills;
};
} // namespace uitest
