/*
 * Shows the four curve keys and binds them to the curve parameter. A parameter change reaches the
 * attachment callback, which records the chosen index and starts the animator. Each animator frame
 * calls stepHighlights, which eases the four levels toward that index and repaints until
 * easeSelection reports nothing moving. paint packs the size, the accent colour and the levels
 * into a DrawingState and hands paintKeys to kept, to draw with. Clicks and tooltips map x to a
 * key by quarters of the width.
 */
#include "ui/CurveSelector.h"

#include "engine/MorphSweep.h"

#include "ui/Geometry.h"
#include "ui/KeyFaceAndKnob.h"
#include "ui/Palette.h"

namespace ui
{
CurveSelector::CurveSelector (juce::RangedAudioParameter& parameter, juce::Colour accent) :
    accentColour (accent),
    attachment (parameter, [this] (float value)
                {
                    // The value arrives in the parameter's own range, and casting to int truncates
                    // it to a key index.
                    selectedIndex = (int) value;
                    animator.start(); })
{
    // The callback is set before sendInitialUpdate, because that update already calls
    // animator.start().
    animator.onFrame = [this]
    { return stepHighlights(); };
    attachment.sendInitialUpdate();

    // A new selector shows its curve fully lit; the first frame finds nothing to move.
    if (selectedIndex >= 0 && selectedIndex < 4)
        highlightLevels[(size_t) selectedIndex] = 1.0f;
}

// The attachment goes first, then the animator with its callback and timer.
CurveSelector::~CurveSelector() = default;

// The keys draw the very curves the sweep follows.
float CurveSelector::shapeCurve (int index, float t)
{
    return (float) applyMorphCurve ((double) t, index);
}

juce::Rectangle<float> CurveSelector::keyFace (int index) const
{
    const auto quarter = (float) getWidth() * 0.25f;
    // Each key is a quarter of the width, less 3 px on each side and 2 px top and bottom, and
    // clamped at zero for tiny sizes. For a width of 200, key 1 starts at x 53 and is 44 wide.
    return { (float) index * quarter + 3.0f, 2.0f, juce::jmax (0.0f, quarter - 6.0f), juce::jmax (0.0f, (float) getHeight() - 4.0f) };
}

void CurveSelector::mouseDown (const juce::MouseEvent& e)
{
    // The key under the press becomes the value. Pressing the key already chosen sends no gesture.
    attachment.setValueAsCompleteGesture ((float) segmentIndex (e.position.x, (float) getWidth() * 0.25f, 4));
}

bool CurveSelector::stepHighlights()
{
    const auto moving = easeSelection (highlightLevels, selectedIndex);
    repaint();
    return moving;
}

void CurveSelector::paint (juce::Graphics& g)
{
    // The size, the accent colour and one word per level make up the state that kept matches its
    // pixels against, so any change to these repaints the keys.
    DrawingState state { (juce::uint32) getWidth(), (juce::uint32) getHeight(), accentColour.getARGB() };
    for (auto level : highlightLevels)
        state.push_back (stateWord (level));

    kept.draw (g, getLocalBounds(), state, [this] (juce::Graphics& kg)
               { paintKeys (kg); });
}

void CurveSelector::paintKeys (juce::Graphics& g)
{
    g.setColour (controlColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

    // Dark accents draw no glow, only the lit face.
    const auto glowing = accentColour.getPerceivedBrightness() > 0.4f;
    for (int i = 0; i < 4; ++i)
    {
        const auto level = highlightLevels[(size_t) i];
        const auto face = keyFace (i);

        // Levels of 0.004 or less count as dark, so a fading key drops its glow just before it
        // reaches zero.
        if (level > 0.004f && glowing)
            glows[(size_t) i].draw (g, roundedRectPath (face, 4.0f), accentColour.withAlpha (level * 0.8f), 6);

        const auto labelColour = drawButtonFace (g, face, level, accentColour, false, false);

        // The curve in a box centred in the face, 7 px inside its top and bottom.
        const auto cw = juce::jmin (face.getWidth() - 16.0f, 34.0f);
        const auto x0 = face.getX() + (face.getWidth() - cw) / 2.0f;
        // Because every face starts at y 2, base and rise in face-relative terms place the curve
        // correctly in component coordinates. For a height of 40, base is 31 and rise 22, so the
        // curve spans y 9 to 31.
        const auto base = face.getHeight() - 5.0f;
        const auto rise = face.getHeight() - 14.0f;

        juce::Path curve;
        // Twenty-one samples, t from 0 to 1 in steps of 0.05.
        for (int j = 0; j <= 20; ++j)
        {
            const auto t = (float) j / 20.0f;
            const juce::Point<float> p (x0 + cw * t, base - rise * shapeCurve (i, t));
            if (j == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
        }

        g.setColour (labelColour);
        g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

juce::String CurveSelector::getTooltip()
{
    return getTooltipAt (getMouseXYRelative().toFloat());
}

juce::String CurveSelector::getTooltipAt (juce::Point<float> position) const
{
    static const juce::StringArray tooltips { "Linear - steady pace",
                                              "Exponential - starts slow, ends fast",
                                              "S-Curve - eases in and out",
                                              "Logarithmic - starts fast, ends slow" };
    // The same quarter-width mapping as mouseDown, so the tooltip names the key a click would
    // choose.
    return tooltips[segmentIndex (position.x, (float) getWidth() * 0.25f, 4)];
}
} // namespace ui
