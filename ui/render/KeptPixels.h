#pragma once

#include "ui/render/KeepStore.h"

#include <juce_graphics/juce_graphics.h>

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
// transform, it simply draws. Bounded in states and, with every other keep of its store, in bytes:
// the least recently used state goes first. Message thread, like painting.
class KeptPixels : public Keep
{
public:
    explicit KeptPixels (size_t maximumStates) :
        capacity (maximumStates) {}
    ~KeptPixels() override;

    // Draws with painter (clipped to area, in g's coordinates) or copies what it drew before.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, const DrawingState& state, const std::function<void (juce::Graphics&)>& painter);

    // The same for a drawing that stays clear of area's edges, drawn where g may reach beyond the
    // area: g is clipped to the area first, which cuts nothing the drawing blends.
    void drawWithin (juce::Graphics& g, juce::Rectangle<int> area, const DrawingState& state, const std::function<void (juce::Graphics&)>& painter);

    // How many times painter ran (tests prove with it that a state is drawn once).
    int getDrawCount() const { return drawCount; }

    void clear() { dropAll(); }

    size_t getKeptBytes() const override { return keptBytes; }
    juce::uint32 getOldestUse() const override;
    void dropOldest() override;
    void dropAll() override;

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
    size_t keptBytes = 0;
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
