#pragma once

#include <juce_events/juce_events.h>

#include <cmath>
#include <functional>

namespace ui
{
// The kit's animation clock: calls onFrame every 16 ms until it reports that nothing moves any
// more. Message thread only.
class FrameAnimator : public juce::Timer
{
public:
    ~FrameAnimator() override;

    // Starts the frames unless they are running: a running animation simply carries on toward
    // whatever its owner's targets now are.
    void start();

    void timerCallback() override;

    // Advances the owner's animation by one frame; returns true while anything still moves.
    std::function<bool()> onFrame;
};

// One frame of the kit's easing: level moves 0.4 of the way to target and snaps to it within
// 0.01, so a full change settles on the tenth frame. Returns true while it still moves.
inline bool easeTowards (float& level, float target)
{
    level += (target - level) * 0.4f;
    if (std::abs (target - level) < 0.01f)
    {
        level = target;
        return false;
    }
    return true;
}

// One frame for a row of keys: the selected one eases towards lit, every other towards dark.
// Returns true while any still moves.
template <typename Levels>
bool easeSelection (Levels& levels, int selected)
{
    bool moving = false;
    for (size_t i = 0; i < levels.size(); ++i)
        moving = easeTowards (levels[i], (int) i == selected ? 1.0f : 0.0f) || moving;
    return moving;
}
} // namespace ui
