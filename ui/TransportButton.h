#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The PLAY/STOP key of the standalone program: its toggle state is the transport state; lit green
// with a stop square while running, a faint green tint and a play triangle while stopped.
class TransportButton : public juce::Button
{
public:
    explicit TransportButton (const juce::String& name = "transport");

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportButton)
};
} // namespace ui
