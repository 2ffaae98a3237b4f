/*
 * Keeps a drawing's result as the target's exact pixels before and after it ran, so a repeat over
 * identical pixels becomes a copy. draw first checks that the renderer, clip and transform can be
 * read back. It then compares the clip's pixels with each entry of matching state, transform,
 * format and clip, and on a match writes that entry's after-pixels back. Otherwise it snapshots
 * the pixels before, runs the painter, snapshots them after and stores the pair, replacing the
 * least recently used entry when the list is full. A replaced entry's blocks are reused through
 * takeSpare.
 */
#include "ui/render/KeptPixels.h"

#include "ui/render/SoftwareTarget.h"

#include <algorithm>
#include <cstring>

namespace ui
{
namespace
{
    // Copies the region's pixels of image into block (direction true) or back (false).
    void transfer (const juce::Image& image, const juce::RectangleList<int>& region, juce::MemoryBlock& block, bool intoBlock)
    {
        // Rectangles go in the region's order and rows top to bottom, so block must hold bytesOf
        // (region, stride) and be read back with the same region.
        const juce::Image::BitmapData data (image, intoBlock ? juce::Image::BitmapData::readOnly : juce::Image::BitmapData::writeOnly);
        auto* bytes = static_cast<char*> (block.getData());

        for (const auto& r : region)
            for (int y = r.getY(); y < r.getBottom(); ++y)
            {
                const auto length = (size_t) (r.getWidth() * data.pixelStride);
                auto* line = data.getPixelPointer (r.getX(), y);
                if (intoBlock)
                    std::memcpy (bytes, line, length);
                else
                    std::memcpy (line, bytes, length);
                bytes += length;
            }
    }

    bool samePixels (const juce::Image& image, const juce::RectangleList<int>& region, const juce::MemoryBlock& block)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        const auto* bytes = static_cast<const char*> (block.getData());

        for (const auto& r : region)
            for (int y = r.getY(); y < r.getBottom(); ++y)
            {
                const auto length = (size_t) (r.getWidth() * data.pixelStride);
                if (std::memcmp (bytes, data.getPixelPointer (r.getX(), y), length) != 0)
                    return false;
                bytes += length;
            }

        return true;
    }

    bool sameRectangles (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
    {
        // The rectangles must match one for one and in the same order; the same area listed
        // differently counts as different.
        return a.getNumRectangles() == b.getNumRectangles() && std::equal (a.begin(), a.end(), b.begin());
    }

    size_t bytesOf (const juce::RectangleList<int>& region, int pixelStride)
    {
        size_t total = 0;
        for (const auto& r : region)
            total += (size_t) (r.getWidth() * r.getHeight() * pixelStride);
        return total;
    }
} // namespace

void KeptPixels::draw (juce::Graphics& g, juce::Rectangle<int> area, const DrawingState& state, const std::function<void (juce::Graphics&)>& painter)
{
    const auto drawAsItIs = [&]
    {
        ++drawCount;
        painter (g);
    };

    // Only the framework's own renderer: one derived from it may watch what is drawn.
    auto* software = softwareStateOf (g);
    if (software == nullptr || capacity == 0)
    {
        drawAsItIs();
        return;
    }

    // Copies: the drawing's own saves and restores replace the renderer's state object.
    const auto& saved = *software;
    const auto* rectangles = dynamic_cast<const RectangleClip*> (saved.clip.get());
    const auto transform = deviceTransformOf (saved);
    const auto target = saved.image;

    // The pixels the drawing can reach are the clip's; kept only when they all lie in the area
    // (as a component's paint is clipped to its bounds). Clipping here instead would change the
    // pixels at the clip's edges.
    const auto deviceArea = area.toFloat().transformedBy (transform).getSmallestIntegerContainer();
    // The clip must lie inside both the device area and the image, so every pixel the painter can
    // change is in the saved region.
    if (rectangles == nullptr || saved.transform.isRotated || ! target.isValid() || rectangles->clip.isEmpty()
        || ! deviceArea.contains (rectangles->clip.getBounds()) || ! target.getBounds().contains (rectangles->clip.getBounds()))
    {
        drawAsItIs();
        return;
    }

    // The restore on both paths undoes the painter's clip and transform changes.
    g.saveState();
    const auto region = rectangles->clip;
    const auto stride = juce::Image::BitmapData (target, juce::Image::BitmapData::readOnly).pixelStride;
    const auto size = bytesOf (region, stride);

    for (auto& e : entries)
    {
        // samePixels comes last, as the costly test; because the before-pixels match, the kept
        // after-pixels equal a fresh draw.
        if (e.state == state && e.transform == transform && e.format == target.getFormat() && sameRectangles (e.region, region)
            && samePixels (target, region, e.before))
        {
            e.lastUse = ++useCounter;
            transfer (target, region, e.after, false);
            g.restoreState();
            return;
        }
    }

    Entry entry { state, transform, region, target.getFormat(), takeSpare (size), takeSpare (size), ++useCounter };
    transfer (target, region, entry.before, true);
    ++drawCount;
    painter (g);
    transfer (target, region, entry.after, true);
    g.restoreState();

    if (entries.size() < capacity)
    {
        entries.push_back (std::move (entry));
        return;
    }

    auto oldest = std::min_element (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                                    { return a.lastUse < b.lastUse; });
    // The replaced entry's blocks go into the now empty spares for the next new entry.
    spares[0].swapWith (oldest->before);
    spares[1].swapWith (oldest->after);
    *oldest = std::move (entry);
}

// Takes the first non-empty spare and leaves an empty block in its place; the two calls for a new
// entry therefore empty both spares.
juce::MemoryBlock KeptPixels::takeSpare (size_t size)
{
    juce::MemoryBlock block;
    for (auto& spare : spares)
    {
        if (spare.getSize() > 0)
        {
            block.swapWith (spare);
            break;
        }
    }

    block.setSize (size);
    return block;
}

void KeptPixels::drawWithin (juce::Graphics& g, juce::Rectangle<int> area, const DrawingState& state, const std::function<void (juce::Graphics&)>& painter)
{
    const juce::Graphics::ScopedSaveState clipped (g);
    // After this the clip's bounds lie within area, as draw needs in order to keep the drawing.
    g.reduceClipRegion (area);
    draw (g, area, state, painter);
}
} // namespace ui
