/*
 * Replays drawings made of fill-like operations from pixels recorded once per drawing state,
 * transform and clipped column range. draw looks up an entry for that key. On a miss it paints
 * each operation alone onto a cleared scratch image through a fresh software renderer that carries
 * the target's transform, trims each result to the pixels it touched, and stores them. On a hit or
 * a miss alike, it then blends every recorded operation over the target, clipped to each rectangle
 * of the target's clip. Every call in this file shares the one scratch image, and it holds valid
 * pixels only while an operation is being recorded.
 */
#include "ui/render/KeptBlends.h"

#include "ui/render/SoftwareTarget.h"

#include <algorithm>
#include <cstring>

namespace ui
{
namespace
{
    // Clear pixels to record on, at the target's own coordinates: an operation drawn with the
    // target's transform falls on the same pixels with the same coverage. Grown as needed.
    juce::Image& scratchCovering (juce::Rectangle<int> area)
    {
        static juce::Image scratch;
        if (scratch.isNull() || scratch.getWidth() < area.getRight() || scratch.getHeight() < area.getBottom())
        {
            // Each side keeps the larger of its old and needed sizes, so alternating wide and tall
            // areas stop reallocating: a right edge of 300 over a 200 x 500 scratch gives 300 x
            // 500. A new image starts clear and the old pixels are lost.
            const auto width = juce::jmax (area.getRight(), scratch.isNull() ? 0 : scratch.getWidth());
            const auto height = juce::jmax (area.getBottom(), scratch.isNull() ? 0 : scratch.getHeight());
            scratch = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        }

        return scratch;
    }

    void clearPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            std::memset (data.getPixelPointer (area.getX(), y), 0, (size_t) area.getWidth() * sizeof (juce::PixelARGB));
    }

    // The pixels of area that are not clear, as the smallest rectangle holding them.
    juce::Rectangle<int> drawnWithin (const juce::Image::BitmapData& data, juce::Rectangle<int> area)
    {
        // Starting inverted (left at the right edge, right at the left) lets any row with a set
        // pixel pull them inward; a row-less result keeps right <= left and returns empty.
        int left = area.getRight(), right = area.getX(), top = area.getBottom(), bottom = area.getY();
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto* row = reinterpret_cast<const juce::uint32*> (data.getPixelPointer (area.getX(), y));
            const auto* end = row + area.getWidth();
            const auto* first = std::find_if (row, end, [] (juce::uint32 p)
                                              { return p != 0; });
            if (first == end)
                continue;

            // base() of the reverse iterator points one past the last set pixel, so right is
            // exclusive: set pixels at columns 12 and 15 of a row starting at 10 give left 12,
            // right 16.
            const auto* last = std::find_if (std::make_reverse_iterator (end), std::make_reverse_iterator (first), [] (juce::uint32 p)
                                             { return p != 0; })
                                   .base();
            left = juce::jmin (left, area.getX() + (int) (first - row));
            right = juce::jmax (right, area.getX() + (int) (last - row));
            top = juce::jmin (top, y);
            bottom = y + 1;
        }

        return right > left ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
    }
} // namespace

void KeptBlends::draw (juce::Graphics& g,
                       juce::Rectangle<int> area,
                       const DrawingState& state,
                       int count,
                       const std::function<void (juce::Graphics&, int)>& painter)
{
    // Paints every operation straight onto g, each in its own saved state as when recording, and
    // counts as one draw.
    const auto drawAsItIs = [&]
    {
        ++drawCount;
        for (int i = 0; i < count; ++i)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            painter (g, i);
        }
    };

    // Only the framework's own renderer: one derived from it may watch what is drawn.
    auto* software = softwareStateOf (g);
    const auto* rectangles = software != nullptr ? dynamic_cast<const RectangleClip*> (software->clip.get()) : nullptr;
    // Recorded ARGB pixels are blended straight into the target's memory, so an invalid or
    // non-ARGB image, rotation or a zero capacity all fall back.
    if (rectangles == nullptr || capacity == 0 || software->transform.isRotated || ! software->image.isValid()
        || software->image.getFormat() != juce::Image::ARGB)
    {
        drawAsItIs();
        return;
    }

    const auto transform = deviceTransformOf (*software);
    // An image's pixels start at zero; what falls before them never shows on any target. The
    // renderer cuts a shape at the sides of the clip's bounds, which changes the pixels there by a
    // level (a run that starts at the left side is blended as a run's first pixel, one that runs
    // past the right side ends short): recorded between the same sides.
    const auto clipBounds = rectangles->clip.getBounds();
    // One extra pixel on each side takes in antialiased edges, and cutting to coordinates from 0
    // to below 1 << 24 drops what lies before the image's first pixel.
    auto deviceArea = area.toFloat().transformedBy (transform).getSmallestIntegerContainer().expanded (1).getIntersection ({ 0, 0, 1 << 24, 1 << 24 });
    deviceArea = deviceArea.withLeft (juce::jmax (deviceArea.getX(), clipBounds.getX())).withRight (juce::jmin (deviceArea.getRight(), clipBounds.getRight()));
    // The cut columns are part of the key, because the same drawing cut at different sides records
    // different edge pixels.
    const auto sides = deviceArea.getHorizontalRange();

    auto found = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e)
                               { return e.state == state && e.transform == transform && e.sides == sides; });

    if (found == entries.end())
    {
        Entry entry { state, transform, sides, {}, 0 };

        // With an empty device area the entry records no operations, so later draws with this key
        // draw nothing.
        if (! deviceArea.isEmpty())
        {
            auto& scratch = scratchCovering (deviceArea);
            // Clipped to deviceArea and given the target's transform and interpolation quality,
            // each operation covers the same pixels with the same coverage that it would on the
            // target.
            juce::LowLevelGraphicsSoftwareRenderer renderer (scratch, {}, juce::RectangleList<int> (deviceArea));
            auto& recording = detail::RendererState::of (renderer);
            recording.transform = software->transform;
            recording.interpolationQuality = software->interpolationQuality;
            juce::Graphics sg (renderer);

            ++drawCount;
            for (int i = 0; i < count; ++i)
            {
                // Recording over zeros leaves exactly the operation's own premultiplied source at
                // each pixel's coverage.
                clearPixels (scratch, deviceArea);
                {
                    const juce::Graphics::ScopedSaveState saved (sg);
                    painter (sg, i);
                }

                const juce::Image::BitmapData data (scratch, juce::Image::BitmapData::readOnly);
                Operation operation { drawnWithin (data, deviceArea), {} };
                const auto& b = operation.bounds;
                // Only the bounding box of touched pixels is copied; an operation that touched
                // nothing is dropped.
                operation.pixels.resize ((size_t) (b.getWidth() * b.getHeight()));
                for (int y = b.getY(); y < b.getBottom(); ++y)
                    std::memcpy (operation.pixels.data() + (size_t) ((y - b.getY()) * b.getWidth()), data.getPixelPointer (b.getX(), y), (size_t) b.getWidth() * sizeof (juce::PixelARGB));

                if (! b.isEmpty())
                    entry.operations.push_back (std::move (operation));
            }
        }

        if (entries.size() < capacity)
        {
            entries.push_back (std::move (entry));
            found = entries.end() - 1;
        }
        else
        {
            found = std::min_element (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                                      { return a.lastUse < b.lastUse; });
            *found = std::move (entry);
        }
    }

    found->lastUse = ++useCounter;

    const juce::Image::BitmapData to (software->image, juce::Image::BitmapData::readWrite);
    const auto shown = software->image.getBounds();
    for (const auto& operation : found->operations)
    {
        const auto& b = operation.bounds;
        // Each clip rectangle is cut to the operation's bounds and the image's, and the source
        // offset is measured from the operation's top-left corner.
        for (auto r : rectangles->clip)
        {
            r = r.getIntersection (b).getIntersection (shown);
            for (int y = r.getY(); y < r.getBottom(); ++y)
                blendRow (reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (r.getX(), y)),
                          operation.pixels.data() + (size_t) ((y - b.getY()) * b.getWidth() + (r.getX() - b.getX())),
                          r.getWidth());
        }
    }
}
} // namespace ui
