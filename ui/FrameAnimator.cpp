/*
 * Runs the 16 ms frame timer, stopping it once onFrame is unset or reports nothing moving.
 */
#include "ui/FrameAnimator.h"

namespace ui
{
FrameAnimator::~FrameAnimator()
{
    onFrame = nullptr;
    stopTimer();
}

void FrameAnimator::start()
{
    if (! isTimerRunning())
        startTimer (16);
}

void FrameAnimator::timerCallback()
{
    if (! onFrame || ! onFrame())
        stopTimer();
}
} // namespace ui
