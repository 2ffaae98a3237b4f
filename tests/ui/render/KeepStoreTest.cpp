#include "ui/render/KeepStore.h"
#include "ui/render/KeptPixels.h"

#include <gtest/gtest.h>

// A store gives up the least recently used drawings of all its keeps once they hold more than its
// budget, refuses one that would take a large part of it, and takes what it kept with it when it
// goes, leaving the keeps usable.
TEST (KeepStore, KeepsWithinItsBudgetGivingUpTheLeastRecentlyUsedAndFreesWithTheStore)
{
    // Each state kept costs its pixels twice (before and after): 720 KB here, so that twelve
    // states pass the smallest budget (6 MB).
    juce::Image target (juce::Image::ARGB, 300, 300, true);
    juce::Image large (juce::Image::ARGB, 700, 700, true);
    ui::KeptPixels keep (64);

    {
        ui::KeepStore store;
        const auto paint = [&] (juce::Image& image, int state)
        {
            image.clear (image.getBounds(), juce::Colours::black);
            juce::Graphics g (image);
            const ui::KeepStore::Painting painting (store, g, { 0, 0, 100, 100 });
            keep.draw (g, image.getBounds(), { (juce::uint32) state }, [state] (juce::Graphics& kg)
                       { kg.fillAll (juce::Colour (0xff000000 | (juce::uint32) state)); });
            EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff000000 | (juce::uint32) state));
        };

        for (int state = 1; state <= 12; ++state)
        {
            paint (target, state);
            EXPECT_LE (store.getBytesInUse(), store.getBudget());
        }

        EXPECT_EQ (keep.getDrawCount(), 12);
        EXPECT_GT (store.getBytesInUse(), store.getBudget() / 2);

        paint (target, 12); // kept
        EXPECT_EQ (keep.getDrawCount(), 12);
        paint (target, 1); // the least recently used, given up
        EXPECT_EQ (keep.getDrawCount(), 13);

        // 3.9 MB a state: drawn, never kept.
        paint (large, 40);
        paint (large, 40);
        EXPECT_EQ (keep.getDrawCount(), 15);
        EXPECT_LE (store.getBytesInUse(), store.getBudget());
    }

    EXPECT_EQ (keep.getKeptBytes(), 0u);

    // With the process's own store from then on.
    for (int i = 0; i < 2; ++i)
    {
        target.clear (target.getBounds(), juce::Colours::black);
        juce::Graphics g (target);
        keep.draw (g, target.getBounds(), { 7u }, [] (juce::Graphics& kg)
                   { kg.fillAll (juce::Colours::red); });
    }
    EXPECT_EQ (keep.getDrawCount(), 16);
    EXPECT_GT (keep.getKeptBytes(), 0u);
}
