/*
 * Keeps and their shared store track cached images under a byte budget set per window paint. A
 * Keep joins whichever store is current when it paints, and leaving a store first drops everything
 * it kept there. beginPainting and endPainting nest; only the outermost pair makes the store
 * current, sizes its budget from the window's device pixels and, at the end, trims the oldest
 * entries until the store fits. Outside any window's paint, the process's own store is used, and
 * it is cleared when the last window store goes.
 */
#include "ui/render/KeepStore.h"

#include <algorithm>
#include <cstdint>

namespace ui
{
namespace
{
    // The store made current by the outermost beginPainting still open, or null to use the process
    // store.
    KeepStore* currentStore = nullptr;
    // Live window stores; the process store's constructor takes itself back out of this count.
    int windowStores = 0;

    // Entries spared by trim outside any window's paint: those of the last few drawings, which a
    // caller may still hold.
    constexpr juce::uint32 sparedOutsidePainting = 256;

    // ARGB pixels for area only, addressed as an image as large as area's bottom-right corner: the
    // renderer reaches only the pixels of its clip, which lies in area.
    class ScratchPixels : public juce::ImagePixelData
    {
    public:
        // The image reports a size reaching area's bottom-right corner, but pixels are allocated
        // for area alone.
        explicit ScratchPixels (juce::Rectangle<int> areaToCover) :
            juce::ImagePixelData (juce::Image::ARGB, areaToCover.getRight(), areaToCover.getBottom()),
            area (areaToCover)
        {
            // Zeroed, so the scratch starts fully transparent.
            pixels.calloc ((size_t) area.getWidth() * (size_t) area.getHeight());
        }

        juce::Rectangle<int> getArea() const { return area; }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            sendDataChangeMessage();
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
        {
            const auto lineStride = area.getWidth() * (int) sizeof (juce::PixelARGB);
            // Unsigned arithmetic: the address of a pixel before area may lie before the block.
            const auto offset = (std::intptr_t) (x - area.getX()) * (std::intptr_t) sizeof (juce::PixelARGB) + (std::intptr_t) (y - area.getY()) * lineStride;
            bitmap.data = reinterpret_cast<juce::uint8*> (reinterpret_cast<std::uintptr_t> (pixels.get()) + (std::uintptr_t) offset);
            // Bytes from the requested pixel to the end of the block, or zero if the pixel lies
            // past it.
            bitmap.size = (size_t) juce::jmax ((std::intptr_t) 0, (std::intptr_t) (lineStride * area.getHeight()) - offset);
            bitmap.pixelFormat = juce::Image::ARGB;
            bitmap.lineStride = lineStride;
            bitmap.pixelStride = (int) sizeof (juce::PixelARGB);

            if (mode != juce::Image::BitmapData::readOnly)
                sendDataChangeMessage();
        }

        juce::ImagePixelData::Ptr clone() override
        {
            auto* copy = new ScratchPixels (area);
            std::copy (pixels.get(), pixels.get() + area.getWidth() * area.getHeight(), copy->pixels.get());
            // The reference-counted Ptr takes ownership of the new object.
            return *copy;
        }

        std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    private:
        juce::Rectangle<int> area;
        juce::HeapBlock<juce::PixelARGB> pixels;
    };
} // namespace

Keep::~Keep()
{
    if (joinedStore != nullptr)
        joinedStore->leave (*this);
}

KeepStore& Keep::storeForPainting()
{
    auto& painting = KeepStore::current();
    if (joinedStore != &painting)
    {
        if (joinedStore != nullptr)
        {
            // Entries kept under another store's budget are dropped rather than carried over.
            dropAll();
            joinedStore->leave (*this);
        }

        painting.join (*this);
    }

    return painting;
}

KeepStore::KeepStore()
{
    ++windowStores;
}

KeepStore::~KeepStore()
{
    // Keeps are detached so that their destructors do not call leave on a destroyed store.
    sharedKeeps.clear();
    for (auto* keep : keeps)
    {
        keep->dropAll();
        keep->joinedStore = nullptr;
    }

    if (currentStore == this)
        currentStore = previous;

    // The process's own store is made with the first paint outside a window and goes at exit;
    // what it kept goes with the last window.
    if (! isProcessStore && --windowStores == 0)
        processStore().clear();
}

struct KeepStore::ProcessStore : KeepStore
{
    ProcessStore()
    {
        // Cancels the increment made by the base constructor, so only window stores are counted.
        --windowStores;
        isProcessStore = true;
    }
};

KeepStore& KeepStore::processStore()
{
    // Made on first use and destroyed at exit.
    static ProcessStore store;
    return store;
}

KeepStore& KeepStore::current()
{
    return currentStore != nullptr ? *currentStore : processStore();
}

void KeepStore::beginPainting (juce::Graphics& g, juce::Rectangle<int> window)
{
    // Nested paints share the outermost one's state.
    if (paintingDepth++ > 0)
        return;

    previous = currentStore;
    currentStore = this;

    const auto scale = (double) g.getInternalContext().getPhysicalPixelScaleFactor();
    // Example: a 400 × 300 window at scale 2 gives 480,000 device pixels, times
    // bytesPerWindowPixel, clamped between the minimum and maximum budgets.
    const auto pixels = (double) window.getWidth() * (double) window.getHeight() * scale * scale;
    budget = (size_t) juce::jlimit ((double) minimumBudget, (double) maximumBudget, pixels * (double) bytesPerWindowPixel);
}

void KeepStore::endPainting()
{
    jassert (paintingDepth > 0);
    if (--paintingDepth > 0)
        return;

    currentStore = previous;
    previous = nullptr;
    // trimTo passes over only entries whose use is below spareFrom, so Keep::noUse sets which uses
    // this end-of-paint trim may drop.
    trimTo (budget, Keep::noUse);
}

size_t KeepStore::getBytesInUse() const
{
    // Scratch is counted by its allocated area, not by its reported size.
    const auto* pixels = dynamic_cast<const ScratchPixels*> (scratch.getPixelData());
    size_t total = pixels != nullptr ? (size_t) pixels->getArea().getWidth() * (size_t) pixels->getArea().getHeight() * sizeof (juce::PixelARGB) : 0;
    for (const auto* keep : keeps)
        total += keep->getKeptBytes();

    return total;
}

void KeepStore::trim()
{
    // A window's paint trims once at its end.
    if (paintingDepth == 0)
        trimTo (budget, uses - juce::jmin (uses, sparedOutsidePainting));
}

void KeepStore::trimTo (size_t bytes, juce::uint32 spareFrom)
{
    auto total = getBytesInUse();
    while (total > bytes)
    {
        Keep* oldest = nullptr;
        // spareFrom is the upper bound, so entries used at or after it are never chosen.
        auto oldestUse = spareFrom;
        for (auto* keep : keeps)
        {
            const auto use = keep->getOldestUse();
            if (use < oldestUse)
            {
                oldest = keep;
                oldestUse = use;
            }
        }

        // Once every remaining entry is spared, only the scratch image can still be released.
        if (oldest == nullptr)
        {
            if (total > bytes && ! scratch.isNull())
                scratch = {};
            return;
        }

        const auto before = oldest->getKeptBytes();
        oldest->dropOldest();
        // The jmin keeps the subtraction from wrapping if the Keep reports more bytes after
        // dropping.
        total -= before - juce::jmin (before, oldest->getKeptBytes());
    }
}

void KeepStore::clear()
{
    for (auto* keep : keeps)
        keep->dropAll();

    scratch = {};
}

const juce::Image& KeepStore::scratchCovering (juce::Rectangle<int> area)
{
    const auto* pixels = dynamic_cast<ScratchPixels*> (scratch.getPixelData());
    // An existing scratch image is reused whenever its area contains the request; otherwise a new
    // one replaces it.
    if (pixels == nullptr || ! pixels->getArea().contains (area))
        scratch = juce::Image (*new ScratchPixels (area));

    return scratch;
}

void KeepStore::join (Keep& keep)
{
    keeps.push_back (&keep);
    keep.joinedStore = this;
}

void KeepStore::leave (Keep& keep)
{
    // Removes every occurrence of this Keep.
    keeps.erase (std::remove (keeps.begin(), keeps.end(), &keep), keeps.end());
    keep.joinedStore = nullptr;
}

size_t bytesOf (const juce::Image& image)
{
    if (image.isNull())
        return 0;

    // Bytes per pixel: 4 for ARGB, 3 for RGB, and 1 for any other format.
    const auto stride = image.getFormat() == juce::Image::ARGB ? 4 : image.getFormat() == juce::Image::RGB ? 3
                                                                                                           : 1;
    return (size_t) image.getWidth() * (size_t) image.getHeight() * (size_t) stride;
}
} // namespace ui
