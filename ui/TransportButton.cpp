/*
 * Paints the transport key from its toggle state: the shared button face fully lit when on and
 * unlit when off, a green gradient tint over the unlit face, then a stop square or play triangle
 * and the matching word.
 */
#include "ui/TransportButton.h"

#include "ui/Fonts.h"
#include "ui/Gradients.h"
#include "ui/KeyFaceAndKnob.h"
#include "ui/Palette.h"

namespace ui
{
TransportButton::TransportButton (const juce::String& name) :
    juce::Button (name)
{
}

void TransportButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto on = getToggleState();
    const auto cy = h * 0.5f;

    // The light switches without a fade.
    const auto labelColour = drawButtonFace (g, { 0.0f, 0.0f, w, h }, on ? 1.0f : 0.0f, playColour, highlighted, down);

    auto symbolColour = labelColour;
    if (! on)
    {
        const juce::Rectangle<float> tint (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));
        g.setGradientFill (linearGradient (playColour.withAlpha (highlighted ? 0.2f : 0.14f), { 0.0f, 0.0f }, playColour.withAlpha (0.04f), { 0.0f, h }));
        g.fillRoundedRectangle (tint, 4.0f);
        symbolColour = playColour.brighter (0.45f);
    }

    g.setColour (symbolColour);
    if (on)
    {
        // A 10-pixel square starting at x 10, vertically centred on the key.
        g.fillRoundedRectangle (10.0f, cy - 5.0f, 10.0f, 10.0f, 1.5f);
    }
    else
    {
        juce::Path triangle;
        triangle.addTriangle (10.0f, cy - 6.5f, 10.0f, cy + 6.5f, 21.5f, cy);
        g.fillPath (triangle);
    }

    g.setFont (makeFont (14.0f));
    // The word starts at x 26, right of the symbol, leaving a three-pixel margin at the right.
    g.drawText (on ? "STOP" : "PLAY", juce::Rectangle<float> (26.0f, 0.0f, juce::jmax (0.0f, w - 29.0f), h), juce::Justification::centredLeft, true);
}
} // namespace ui
