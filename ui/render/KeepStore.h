#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ui
{
class KeepStore;

// One kind of kept drawing (a KeptPixels, a KeptBlends, a RecentlyUsed): its entries are charged
// to the store it paints with, which gives up the least recently used entry of all its keeps when
// they hold more bytes than its budget. A keep that paints with another store gives up what it
// kept for the first. Message thread, like painting.
class Keep
{
public:
    virtual ~Keep();

    // The bytes its entries hold now.
    virtual size_t getKeptBytes() const = 0;
    // Its least recently used entry's use (KeepStore::nextUse); none when it keeps nothing.
    virtual juce::uint32 getOldestUse() const = 0;
    virtual void dropOldest() = 0;
    virtual void dropAll() = 0;

    static constexpr juce::uint32 noUse = std::numeric_limits<juce::uint32>::max();

protected:
    Keep() = default;

    // The store that painting uses now, which this keep joins.
    KeepStore& storeForPainting();

private:
    friend class KeepStore;
    KeepStore* joinedStore = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Keep)
};

// Everything a window keeps of its drawings, under one budget of bytes. The window owns its store,
// so that what it kept goes with it, and paints with it (beginPainting to endPainting, around its
// children's paints); the drawing routines and widgets reach it as the current store. Drawings
// made outside any window (a popup, a test) use the process's own store, which gives up
// everything when the last window's store goes. Message thread, like painting.
class KeepStore
{
public:
    // The budget follows the window's physical pixels (its pictures grow with them), from
    // minimumBudget up to maximumBudget: 8.6 MB for a window of 920 x 758 at a display scale of 1,
    // the most from about 2.8 times as many pixels. The process's own store has the minimum.
    static constexpr size_t bytesPerWindowPixel = 13, minimumBudget = 6u << 20, maximumBudget = 24u << 20;

    KeepStore();
    ~KeepStore();

    // The store of the window painting now, or else the process's own.
    static KeepStore& current();

    // Makes this the current store until endPainting, for a window of size units painted at g's
    // display scale. What is drawn in between is spared until endPainting, which then gives up
    // entries down to the budget.
    void beginPainting (juce::Graphics& g, juce::Rectangle<int> window);
    void endPainting();

    // The same for one scope.
    struct Painting
    {
        Painting (KeepStore& s, juce::Graphics& g, juce::Rectangle<int> window) :
            store (s) { store.beginPainting (g, window); }
        ~Painting() { store.endPainting(); }

        KeepStore& store;
        JUCE_DECLARE_NON_COPYABLE (Painting)
    };

    // A keep of this store for a drawing routine that keeps the same kind of thing for every
    // component (tag: the address of something of the routine's own), made on first use.
    template <typename KeepType, typename... Args>
    KeepType& shared (const void* tag, Args&&... args)
    {
        auto& slot = sharedKeeps[tag];
        if (slot == nullptr)
            slot = std::make_unique<KeepType> (std::forward<Args> (args)...);

        return static_cast<KeepType&> (*slot);
    }

    size_t getBudget() const { return budget; }
    size_t getBytesInUse() const;
    // Whether an entry of bytes is worth keeping at all: one that took a large part of the budget
    // would push out many others.
    bool isWorthKeeping (size_t bytes) const { return bytes <= budget / 8; }

    juce::uint32 nextUse() { return ++uses; }

    // Gives up the least recently used entries until the keeps are within budget, sparing the last
    // few used; while a window paints, left to the end of its paint.
    void trim();

    // Gives up everything kept.
    void clear();

    // Clear ARGB pixels covering area of a target's pixels, addressed in the target's coordinates
    // (an image as large as area's bottom-right corner, with pixels only in area). Valid until the
    // next call.
    const juce::Image& scratchCovering (juce::Rectangle<int> area);

private:
    friend class Keep;
    void join (Keep&);
    void leave (Keep&);
    void trimTo (size_t bytes, juce::uint32 spareFrom);

    size_t budget = minimumBudget;
    std::vector<Keep*> keeps;
    std::map<const void*, std::unique_ptr<Keep>> sharedKeeps;
    juce::uint32 uses = 0;
    int paintingDepth = 0;
    KeepStore* previous = nullptr;
    bool isProcessStore = false;
    juce::Image scratch;

    struct ProcessStore;
    static KeepStore& processStore();

    JUCE_DECLARE_NON_COPYABLE (KeepStore)
};

size_t bytesOf (const juce::Image& image);

// The entry of a keep's entries (each with its lastUse) used least recently; end when there are none.
template <typename Entries>
auto leastRecentlyUsed (Entries& entries)
{
    return std::min_element (std::begin (entries), std::end (entries), [] (const auto& a, const auto& b)
                             { return a.lastUse < b.lastUse; });
}

// What a drawing routine passes to KeepStore::shared: a constant of its own, by its address.
struct KeepTag
{
};
} // namespace ui
