/*
 * Draws the menu key with the hardware look-and-feel's background and three small dots in the
 * key's text colour.
 */
#include "editor/MenuKeyLook.h"

#include "ui/HardwareLookAndFeel.h"

namespace editor
{
void MenuKeyLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    ui::getHardwareLookAndFeel().drawButtonBackground (g, button, backgroundColour, highlighted, down);
}

void MenuKeyLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // A pressed key moves the dots down one pixel. With dot 3 and pitch 5, the dot centres sit 5
    // pixels apart, at -5, 0 and +5 from the centre.
    const auto centre = button.getLocalBounds().toFloat().getCentre().translated (0.0f, down ? 1.0f : 0.0f);
    constexpr float dot = 3.0f, pitch = 5.0f;
    for (int i = -1; i <= 1; ++i)
        g.fillEllipse (centre.x + (float) i * pitch - dot / 2.0f, centre.y - dot / 2.0f, dot, dot);
}
} // namespace editor
