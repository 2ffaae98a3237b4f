#include "ui/render/KeptBlends.h"

#include "ui/render/SoftwareTarget.h"

#include <algorithm>
#include <cstring>

namespace ui
{
namespace
{
    void clearPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            std::memset (data.getPixelPointer (area.getX(), y), 0, (size_t) area.getWidth() * sizeof (juce::PixelARGB));
    }

    // The pixels of area that are not clear, as the smallest rectangle holding them.
    juce::Rectangle<int> drawnWithin (const juce::Image::BitmapData& data, juce::Rectangle<int> area)
    {
        int left = area.getRight(), right = area.getX(), top = area.getBottom(), bottom = area.getY();
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto* row = reinterpret_cast<const juce::uint32*> (data.getPixelPointer (area.getX(), y));
            const auto* end = row + area.getWidth();
            const auto* first = std::find_if (row, end, [] (juce::uint32 p)
                                              { return p != 0; });
            if (first == end)
                continue;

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
    auto deviceArea = area.toFloat().transformedBy (transform).getSmallestIntegerContainer().expanded (1).getIntersection ({ 0, 0, 1 << 24, 1 << 24 });
    deviceArea = deviceArea.withLeft (juce::jmax (deviceArea.getX(), clipBounds.getX())).withRight (juce::jmin (deviceArea.getRight(), clipBounds.getRight()));
    const auto sides = deviceArea.getHorizontalRange();

    auto& store = storeForPainting();
    auto found = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e)
                               { return e.state == state && e.transform == transform && e.sides == sides; });

    if (found == entries.end())
    {
        if (! store.isWorthKeeping ((size_t) deviceArea.getWidth() * (size_t) deviceArea.getHeight() * sizeof (juce::PixelARGB)))
        {
            drawAsItIs();
            return;
        }

        Entry entry { state, transform, sides, {}, 0 };

        if (! deviceArea.isEmpty())
        {
            // Clear pixels to record on, at the target's own coordinates: an operation drawn with
            // the target's transform falls on the same pixels with the same coverage.
            const auto& scratch = store.scratchCovering (deviceArea);
            juce::LowLevelGraphicsSoftwareRenderer renderer (scratch, {}, juce::RectangleList<int> (deviceArea));
            auto& recording = detail::RendererState::of (renderer);
            recording.transform = software->transform;
            recording.interpolationQuality = software->interpolationQuality;
            juce::Graphics sg (renderer);

            ++drawCount;
            for (int i = 0; i < count; ++i)
            {
                clearPixels (scratch, deviceArea);
                {
                    const juce::Graphics::ScopedSaveState saved (sg);
                    painter (sg, i);
                }

                const juce::Image::BitmapData data (scratch, juce::Image::BitmapData::readOnly);
                Operation operation { drawnWithin (data, deviceArea), {} };
                const auto& b = operation.bounds;
                operation.pixels.resize ((size_t) (b.getWidth() * b.getHeight()));
                for (int y = b.getY(); y < b.getBottom(); ++y)
                    std::memcpy (operation.pixels.data() + (size_t) ((y - b.getY()) * b.getWidth()), data.getPixelPointer (b.getX(), y), (size_t) b.getWidth() * sizeof (juce::PixelARGB));

                if (! b.isEmpty())
                    entry.operations.push_back (std::move (operation));
            }
        }

        keptBytes += bytesOf (entry);
        if (entries.size() < capacity)
        {
            entries.push_back (std::move (entry));
            found = entries.end() - 1;
        }
        else
        {
            found = leastRecentlyUsed (entries);
            keptBytes -= bytesOf (*found);
            *found = std::move (entry);
        }
    }

    found->lastUse = store.nextUse();

    const juce::Image::BitmapData to (software->image, juce::Image::BitmapData::readWrite);
    const auto shown = software->image.getBounds();
    for (const auto& operation : found->operations)
    {
        const auto& b = operation.bounds;
        for (auto r : rectangles->clip)
        {
            r = r.getIntersection (b).getIntersection (shown);
            for (int y = r.getY(); y < r.getBottom(); ++y)
                blendRow (reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (r.getX(), y)),
                          operation.pixels.data() + (size_t) ((y - b.getY()) * b.getWidth() + (r.getX() - b.getX())),
                          r.getWidth());
        }
    }

    store.trim();
}

KeptBlends::~KeptBlends() = default;

size_t KeptBlends::bytesOf (const Entry& entry)
{
    size_t total = sizeof (Entry) + entry.state.size() * sizeof (juce::uint32);
    for (const auto& operation : entry.operations)
        total += sizeof (Operation) + operation.pixels.size() * sizeof (juce::PixelARGB);

    return total;
}

juce::uint32 KeptBlends::getOldestUse() const
{
    return entries.empty() ? noUse : leastRecentlyUsed (entries)->lastUse;
}

void KeptBlends::dropOldest()
{
    if (entries.empty())
        return;

    const auto oldest = leastRecentlyUsed (entries);
    keptBytes -= bytesOf (*oldest);
    entries.erase (oldest);
}

void KeptBlends::dropAll()
{
    entries.clear();
    keptBytes = 0;
}
} // namespace ui
