#pragma once

#include "ui/render/KeepStore.h"

#include <juce_core/juce_core.h>

#include <array>

namespace ui
{
// A few drawings kept by what they were made for: a new one takes the place of the one used least
// recently. Entry tells its size with keptBytes(). Bounded in entries and, with every other keep
// of its store, in bytes. Message thread, like painting.
template <typename Entry, size_t count>
class RecentlyUsed : public Keep
{
public:
    // The entry that matches, or else the least recently used one, emptied and handed to make.
    template <typename Matches, typename Make>
    Entry& find (Matches&& matches, Make&& make)
    {
        auto& store = storeForPainting();
        auto* oldest = &slots.front();
        for (auto& slot : slots)
        {
            if (slot.lastUse != 0 && matches (slot.entry))
            {
                slot.lastUse = store.nextUse();
                return slot.entry;
            }

            if (slot.lastUse < oldest->lastUse)
                oldest = &slot;
        }

        oldest->entry = Entry();
        oldest->lastUse = store.nextUse();
        make (oldest->entry);
        // The slot found stays where it is, and is spared as used in this paint.
        store.trim();
        return oldest->entry;
    }

    size_t getKeptBytes() const override
    {
        size_t total = 0;
        for (const auto& slot : slots)
            if (slot.lastUse != 0)
                total += slot.entry.keptBytes();

        return total;
    }

    juce::uint32 getOldestUse() const override
    {
        auto oldest = noUse;
        for (const auto& slot : slots)
            if (slot.lastUse != 0)
                oldest = juce::jmin (oldest, slot.lastUse);

        return oldest;
    }

    void dropOldest() override
    {
        Slot* oldest = nullptr;
        for (auto& slot : slots)
            if (slot.lastUse != 0 && (oldest == nullptr || slot.lastUse < oldest->lastUse))
                oldest = &slot;

        if (oldest != nullptr)
            *oldest = Slot();
    }

    void dropAll() override
    {
        for (auto& slot : slots)
            slot = Slot();
    }

private:
    struct Slot
    {
        Entry entry;
        juce::uint32 lastUse = 0; // 0 for a slot never used
    };

    std::array<Slot, count> slots;
};
} // namespace ui
