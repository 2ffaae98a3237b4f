#include "ui/AnimatedButton.h"

#include "ui/DrawingPrimitives.h"
#include "ui/FrameAnimator.h"

namespace ui
{
AnimatedButton::AnimatedButton (const juce::String& buttonText) :
    juce::TextButton (buttonText)
{
}

AnimatedButton::~AnimatedButton()
{
    onLitChange = nullptr;
    stopTimer();
}

void AnimatedButton::publishLight()
{
    getProperties().set (litAmountProperty, (double) litAmount);
    if (onLitChange)
        onLitChange();
}

void AnimatedButton::buttonStateChanged()
{
    const auto target = getToggleState() ? 1.0f : 0.0f;

    if (! litInitialised)
    {
        litInitialised = true;
        litAmount = target;
        publishLight();
        return;
    }

    // Hover and press changes leave the target alone; a running fade just follows the new one.
    if (std::abs (target - litAmount) > 0.001f && ! isTimerRunning())
        startTimer (16);
}

void AnimatedButton::timerCallback()
{
    // Read every frame, so that a toggle during a fade turns it round.
    if (! easeTowards (litAmount, getToggleState() ? 1.0f : 0.0f))
        stopTimer();

    repaint();
    publishLight();
}
} // namespace ui
