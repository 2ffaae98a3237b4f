#pragma once

#include "ui/render/KeptPixels.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace ui
{
// Drawings made of operations that blend fixed pixels over whatever lies beneath them: fills,
// strokes and lines of fixed colours at a fixed place, such as a key face's edges or a knob's cap
// over its moving value arc. Each operation blends every pixel it reaches with the same
// premultiplied source (its colour at the pixel's coverage) whatever the pixel held, so each is
// recorded once per state and place on the target's pixels, by drawing it alone on clear pixels
// with the target's own transform, and from then on blended again row by row over new pixels
// beneath, to the bit of drawing it. On any renderer but the framework's software one, inside a
// clip that is not made of rectangles, onto pixels without alpha or under a turning transform, it
// simply draws. Bounded: the oldest state goes first. Message thread, like painting.
class KeptBlends
{
public:
    explicit KeptBlends (size_t maximumStates) :
        capacity (maximumStates) {}

    // Draws operations 0 to count - 1 in order over what g shows; painter (g, i) draws operation i
    // alone. area, in g's user space, holds every pixel they reach.
    void draw (juce::Graphics& g,
               juce::Rectangle<int> area,
               const DrawingState& state,
               int count,
               const std::function<void (juce::Graphics&, int)>& painter);

    // How many times the operations were drawn (tests prove with it that a state is drawn once).
    int getDrawCount() const { return drawCount; }

private:
    struct Operation
    {
        juce::Rectangle<int> bounds; // the target's pixels it changes
        std::vector<juce::PixelARGB> pixels; // what it blends there, row by row
    };

    struct Entry
    {
        DrawingState state;
        juce::AffineTransform transform; // user space to the target's pixels
        juce::Range<int> sides; // the columns the operations could reach where the clip cuts them
        std::vector<Operation> operations;
        juce::uint32 lastUse = 0;
    };

    size_t capacity;
    std::vector<Entry> entries;
    juce::uint32 useCounter = 0;
    int drawCount = 0;
};
} // namespace ui
