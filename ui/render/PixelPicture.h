#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Kept pictures at the pixel density of the display they are shown on, so that showing one is a
// copy of pixels whatever the display's scale. Message thread, like painting.
namespace ui
{
// Where a component's drawing falls on the physical pixels: the display's scale, and how far its
// origin lies off the pixel grid (0 <= offset < 1, in physical pixels; a fractional scale puts
// components that sit on whole units between pixels).
struct PixelGrid
{
    float scale = 1.0f;
    juce::Point<float> offset;

    bool operator== (const PixelGrid& other) const;
    bool operator!= (const PixelGrid& other) const { return ! operator== (other); }
};

// The grid that g draws on: its scale and where its origin falls, read from the software
// renderer's transform (any other renderer is taken to draw with its origin on a pixel).
PixelGrid pixelGridOf (juce::Graphics& g);

// A picture of an area of a component, one pixel per physical pixel of its grid.
class PixelPicture
{
public:
    bool isNull() const { return image.isNull(); }
    bool isFor (const PixelGrid& grid, juce::Rectangle<int> area) const;

    // A cleared picture (transparent, or black when opaque) of area on grid. An opaque one keeps
    // the window's own pixel format, so that showing it is a copy of rows.
    void create (const PixelGrid& grid, juce::Rectangle<int> area, bool opaque);

    // painter draws on the picture in the component's coordinates.
    void paintOver (const std::function<void (juce::Graphics&)>& painter);

    // A picture of its own with the same pixels, or with those under part of its area.
    PixelPicture copy() const;
    PixelPicture copyOf (juce::Rectangle<int> part) const;

    // The picture's pixels over what g shows within its area (g's clip applies), copied when g
    // paints on the picture's grid.
    void draw (juce::Graphics& g) const;
    // The same within part, where the caller knows every pixel of the picture is opaque: copied by
    // rows instead of blended pixel by pixel.
    void drawOpaque (juce::Graphics& g, juce::Rectangle<int> part) const;

    // The picture blended at opacity over what g shows, as the renderer ends a transparency layer,
    // for a picture that is clear outside what it was painted with.
    void drawFaded (juce::Graphics& g, float opacity) const;

    juce::Rectangle<int> getArea() const { return area; }

private:
    juce::Image image;
    bool opaque = false;
    PixelGrid grid;
    juce::Rectangle<int> area; // in the component's units
    juce::Rectangle<int> physical; // the pixels that cover area, with the component's origin at grid.offset
};
} // namespace ui
