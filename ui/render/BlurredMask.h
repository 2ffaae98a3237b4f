#pragma once

#include "ui/render/PixelPicture.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Glows and shadows drawn from shape masks, as juce::DropShadow draws them, with the blurred mask
// kept apart so that a glow that does not change can be drawn again without blurring it again.
// Message thread; nothing is kept between calls.
namespace ui
{
// The mask's alpha blurred exactly as juce::DropShadow blurs it (2 x radius passes of a three-pixel
// average along the rows, then along the columns, zero beyond the edges), as a single-channel
// image. Null when the mask is narrower or lower than 3 pixels, which that blur cannot take.
// Pixels in covered (the mask's coordinates) may be left at any value: the caller draws something
// opaque over them, so only what the blur carries out of them has to be exact.
juce::Image blurMask (const juce::Image& mask, int radius, const juce::RectangleList<int>& covered = {});

// A blurred mask filled with colour on a transparent ARGB image of its size. Drawn with
// drawImageAt, it gives exactly the pixels that filling colour through the mask gives (that fill's
// blend onto a clear pixel is its source pixel), without the edge table the renderer builds from
// the mask's alpha on every such fill, which costs more than the rest of a keyboard's paint.
// Pixels in covered are left clear, and those just after them in a row may differ: the caller keeps
// covered a few pixels inside what it draws over.
juce::Image makeColouredLayer (const juce::Image& blurred, juce::Colour colour, const juce::RectangleList<int>& covered = {});

// A blurred mask kept with its colour and its place. Drawn at one pixel per unit it is a copy of
// its coloured layer. On a scaled display the mask is filled as drawMaskShadow fills it (the
// coloured layer resampled would differ by a few levels): at twice the density straight onto the
// pixels, otherwise once into a picture at the display's pixel density, which later paints copy.
// Pixels in covered (the mask's coordinates, a few pixels inside what the caller draws over
// opaquely) are neither coloured nor drawn.
struct KeptGlow
{
    juce::Image mask;
    mutable juce::Image coloured; // made when first drawn other than straight onto the pixels
    juce::Point<int> origin;
    juce::Colour colour;
    juce::RectangleList<int> covered;
    mutable PixelPicture scaled; // for the last grid and place it was drawn at
    mutable std::vector<juce::Rectangle<int>> pieces; // the mask less covered, made when first needed

    static KeptGlow make (const juce::Image& blurredMask, juce::Point<int> origin, juce::Colour colour, const juce::RectangleList<int>& covered = {});
    bool isValid() const { return mask.isValid(); }
    void draw (juce::Graphics& g, juce::Point<int> offset = {}) const;

private:
    const std::vector<juce::Rectangle<int>>& uncoveredPiecesOfMask() const;
    bool blendInto (juce::Graphics& g, juce::Point<int> at) const;
    bool fillAtTwiceInto (juce::Graphics& g, juce::Point<int> at) const;
};

// g.drawImageAt (mask, at.x, at.y, true) in colour for a one-channel mask, where g draws each unit
// as two pixels from a whole-pixel origin through a clip of one rectangle, done by rows: the
// renderer's own result. False, having drawn nothing, in any other case.
bool fillMaskAtTwice (juce::Graphics& g, const juce::Image& mask, juce::Point<int> at, juce::Colour colour);

// The same where g draws each unit as one pixel, the mask placed on whole pixels.
bool fillMaskAtOne (juce::Graphics& g, const juce::Image& mask, juce::Point<int> at, juce::Colour colour);

// g.drawImageAt (mask, at.x, at.y, true) with g's colour set to colour: by rows where one of the
// two above can, by the renderer otherwise.
void fillMask (juce::Graphics& g, const juce::Image& mask, juce::Point<int> at, juce::Colour colour);

// juce::DropShadow (colour, radius, offset).drawForImage (g, mask), skipped for a mask narrower or
// lower than 3 pixels: the framework's blur reads and writes outside such an image.
void drawMaskShadow (juce::Graphics& g, const juce::Image& mask, juce::Colour colour, int radius, juce::Point<int> offset);
} // namespace ui
