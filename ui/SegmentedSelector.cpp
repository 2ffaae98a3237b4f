/*
 * Shows one choice parameter as keys and fades its light between them. The attachment's callback
 * stores the chosen index and starts the animator; each animator frame calls stepHighlights, which
 * eases every key's level toward the chosen one and repaints. paint keys a pixel cache on size,
 * orientation, accent and all levels, running paintRow only on a miss; paintRow draws the well
 * from its own cache and each key over it. A click sends the key's index as one gesture and
 * changes nothing locally.
 */
#include "ui/SegmentedSelector.h"

#include "ui/Fonts.h"
#include "ui/Geometry.h"
#include "ui/KeyFaceAndKnob.h"

namespace ui
{
SegmentedSelector::SegmentedSelector (juce::RangedAudioParameter& parameter,
                                      const juce::StringArray& labelsToShow,
                                      juce::Colour accent,
                                      const juce::StringArray& tooltipsToShow) :
    accentColour (accent),
    labels (labelsToShow),
    tooltips (tooltipsToShow),
    highlightLevels ((size_t) labelsToShow.size(), 0.0f),
    glows ((size_t) labelsToShow.size())
{
    animator.onFrame = [this]
    { return stepHighlights(); };

    // The index the parameter reports becomes selectedIndex; the fade to it happens over later
    // animator frames.
    attachment = std::make_unique<DeferredAttachment> (parameter, [this] (float value)
                                                       {
                                                           selectedIndex = (int) value;
                                                           animator.start(); });
    attachment->sendInitialUpdate();

    // A new selector shows its choice fully lit; the first frame finds nothing to move.
    if (selectedIndex >= 0 && selectedIndex < (int) highlightLevels.size())
        highlightLevels[(size_t) selectedIndex] = 1.0f;
}

SegmentedSelector::~SegmentedSelector()
{
    // The attachment goes first so no parameter change can start the animator after this point;
    // then the frame callback, which captures this, is cleared and the timer stopped.
    attachment.reset();
    animator.onFrame = nullptr;
    animator.stopTimer();
}

void SegmentedSelector::setVertical()
{
    vertical = true;
    repaint();
}

float SegmentedSelector::segmentSize() const
{
    // At least one, so an empty label list divides by one instead of zero.
    const auto n = (float) juce::jmax (1, labels.size());
    return vertical ? (float) getHeight() / n : (float) getWidth() / n;
}

int SegmentedSelector::segmentAt (juce::Point<float> position) const
{
    return segmentIndex (vertical ? position.y : position.x, segmentSize(), labels.size());
}

juce::Rectangle<float> SegmentedSelector::keyFace (int index) const
{
    const auto size = segmentSize();
    const auto segment = vertical ? juce::Rectangle<float> (0.0f, (float) index * size, (float) getWidth(), size)
                                  : juce::Rectangle<float> ((float) index * size, 0.0f, size, (float) getHeight());
    // Each key is its segment inset by three pixels per side: a 300-wide row of three labels gives
    // segments of 100 and keys 94 wide at x 3, 103 and 203.
    return { segment.getX() + 3.0f,
             segment.getY() + 3.0f,
             juce::jmax (0.0f, segment.getWidth() - 6.0f),
             juce::jmax (0.0f, segment.getHeight() - 6.0f) };
}

void SegmentedSelector::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || labels.isEmpty())
        return;

    // The selection itself moves only when the parameter answers, through the attachment.
    attachment->setValueAsCompleteGesture ((float) segmentAt (e.position));
}

bool SegmentedSelector::stepHighlights()
{
    const auto moving = easeSelection (highlightLevels, selectedIndex);
    repaint();
    return moving;
}

void SegmentedSelector::paint (juce::Graphics& g)
{
    // Any change to size, orientation, colour or any level gives a different state and a fresh
    // drawing; a repeat of an earlier state reuses its pixels.
    DrawingState state { (juce::uint32) getWidth(), (juce::uint32) getHeight(), vertical ? 1u : 0u, accentColour.getARGB() };
    for (auto level : highlightLevels)
        state.push_back (stateWord (level));

    kept.draw (g, getLocalBounds(), state, [this] (juce::Graphics& kg)
               { paintRow (kg); });
}

void SegmentedSelector::paintRow (juce::Graphics& g)
{
    keptWell.draw (g, getLocalBounds(), { (juce::uint32) getWidth(), (juce::uint32) getHeight() }, [this] (juce::Graphics& wg)
                   { drawInsetWell (wg, getLocalBounds().toFloat(), 6.0f); });

    // Dim accents draw no halo, and levels of 0.004 or below skip it too, so unlit keys cost no
    // glow drawing.
    const auto glowing = accentColour.getPerceivedBrightness() > 0.4f;
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto level = highlightLevels[(size_t) i];
        const auto face = keyFace (i);

        if (level > 0.004f && glowing)
        {
            const auto path = roundedRectPath (face, 4.0f);
            // Both halos fade with the key's level, reaching 45% and 50% opacity when fully lit.
            glows[(size_t) i][0].draw (g, path, accentColour.withAlpha (level * 0.45f), 11);
            glows[(size_t) i][1].draw (g, path, accentColour.withAlpha (level * 0.5f), 5);
        }

        const auto labelColour = drawButtonFace (g, face, level, accentColour, false, false);
        g.setColour (labelColour);
        g.setFont (makeFont (12.0f));
        drawTextWithFallback (g, labels[i], face, juce::Justification::centred);
    }
}

juce::String SegmentedSelector::getTooltip()
{
    return getTooltipAt (getMouseXYRelative().toFloat());
}

juce::String SegmentedSelector::getTooltipAt (juce::Point<float> position) const
{
    if (tooltips.isEmpty())
        return {};

    return tooltips[segmentIndex (vertical ? position.y : position.x, segmentSize(), tooltips.size())];
}
} // namespace ui
