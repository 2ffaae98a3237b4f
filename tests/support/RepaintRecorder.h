#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gathers what a component marks for repainting (its own and its children's areas, in its
// coordinates), as its window's peer would receive them; nothing goes further up. Installed with
// setCachedComponentImage, which hands it to the component.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& c) :
        component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    void releaseResources() override {}

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        marked.add (area.getIntersection (component.getLocalBounds()));
        return false;
    }

    // What was marked since the last call.
    juce::RectangleList<int> take()
    {
        auto result = marked;
        marked.clear();
        return result;
    }

private:
    juce::Component& component;
    juce::RectangleList<int> marked;
};
