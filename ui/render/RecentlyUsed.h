#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace ui
{
// A few drawings kept by what they were made for: a new one takes the place of the one used least
// recently. Message thread, like painting.
template <typename Entry, size_t count>
class RecentlyUsed
{
public:
    // The entry that matches, or else the least recently used one, emptied and handed to make.
    template <typename Matches, typename Make>
    Entry& find (Matches&& matches, Make&& make)
    {
        auto* oldest = &slots.front();
        for (auto& slot : slots)
        {
            if (slot.lastUse != 0 && matches (slot.entry))
            {
                slot.lastUse = ++uses;
                return slot.entry;
            }

            if (slot.lastUse < oldest->lastUse)
                oldest = &slot;
        }

        oldest->entry = Entry();
        oldest->lastUse = ++uses;
        make (oldest->entry);
        return oldest->entry;
    }

private:
    struct Slot
    {
        Entry entry;
        juce::uint32 lastUse = 0; // 0 for a slot never used
    };

    std::array<Slot, count> slots;
    juce::uint32 uses = 0;
};
} // namespace ui
