#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace ui
{
// Everything a drawing depends on besides the pixels under it and where it falls on the pixel
// grid: its arguments, packed by the caller (floats by their bits).
using DrawingState = std::vector<juce::uint32>;

// The pixels a drawing gave, kept per state and per the pixels it was drawn over: drawn again for
// a state it has drawn over the same pixels at the same place, it copies them instead of drawing.
// A drawing blends each pixel from that pixel alone, so the copy is exactly what drawing would
// give. Only the framework's software renderer's target can be read back; on any other renderer
// (one derived from it included), inside a clip that is not made of rectangles, or under a turning
// transform, it simply draws. Bounded: the
// oldest state goes first. Message thread, like painting.
class KeptPixels
{
public:
    explicit KeptPixels (size_t maximumStates) :
        capacity (maximumStates) {}

    // Draws with painter (clipped to area, in g's coordinates) or copies what it drew before.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, const DrawingState& state, const std::function<void (juce::Graphics&)>& painter);

    // The same for a drawing that stays clear of area's edges, drawn where g may reach beyond the
    // area: g is clipped to the area first, which cuts nothing the drawing blends.
    void drawWithin (juce::Graphics& g, juce::Rectangle<int> area, const DrawingState& state, const std::function<void (juce::Graphics&)>& painter);

    // How many times painter ran (tests prove with it that a state is drawn once).
    int getDrawCount() const { return drawCount; }

    void clear() { entries.clear(); }

private:
    struct Entry
    {
        DrawingState state;
        juce::AffineTransform transform; // user space to the target's pixels
        juce::RectangleList<int> region; // the target's pixels the drawing could reach
        juce::Image::PixelFormat format;
        juce::MemoryBlock before, after; // those pixels, row by row
        juce::uint32 lastUse = 0;
    };

    size_t capacity;
    std::vector<Entry> entries;
    // The blocks of the entry that made way last, for the next one: a full keep gives up an entry
    // at every new state, mostly for one of the same size: large blocks freed and asked for again
    // at every refresh keep the allocator busy and its pages faulting in afresh.
    std::array<juce::MemoryBlock, 2> spares;
    juce::MemoryBlock takeSpare (size_t size);
    juce::uint32 useCounter = 0;
    int drawCount = 0;
};

// Packing helpers for a DrawingState.
inline juce::uint32 stateWord (float v)
{
    juce::uint32 bits;
    static_assert (sizeof (bits) == sizeof (v));
    std::memcpy (&bits, &v, sizeof (v));
    return bits;
}
} // namespace ui
