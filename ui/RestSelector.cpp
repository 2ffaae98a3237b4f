/*
 * Shows one scale's six rest toggles as a row of segments, and a press toggles one rest parameter.
 * Each parameter, letter + "Rest" + j, fills restEnabled through a DeferredAttachment, whose
 * changes arrive only when the owner calls refreshFromParameters. paint passes keptRow the enabled
 * bits, the lit slot, the size and the accent, with paintRow as the painter; the segment the
 * generator is resting on for this scale is drawn in playColour.
 */
#include "ui/RestSelector.h"

#include "engine/Parameters.h"
#include "ui/Fonts.h"
#include "ui/Geometry.h"
#include "ui/Gradients.h"
#include "ui/Palette.h"

namespace ui
{
RestSelector::RestSelector (OrvoAudioProcessor& p, char letter, int scale, juce::Colour accent) :
    processor (&p),
    scaleIndex (scale),
    accentColour (accent)
{
    for (size_t j = 0; j < restAttachments.size(); ++j)
    {
        const auto id = juce::String::charToString (letter) + "Rest" + juce::String ((int) j);
        auto* parameter = processor->parameters.getParameter (id);
        jassert (parameter != nullptr);

        // Painted by the owner's refresh, once however many changes arrive before it.
        restAttachments[j] = std::make_unique<DeferredAttachment> (*parameter, [this, j] (float value)
                                                                   { restEnabled[j] = value > 0.5f; });
        restAttachments[j]->sendInitialUpdate();
    }
}

RestSelector::~RestSelector()
{
    // The attachments' callbacks capture this and write restEnabled; resetting them in the
    // destructor body releases them before any member is destroyed.
    for (auto& attachment : restAttachments)
        attachment.reset();
}

juce::Rectangle<float> RestSelector::segment (int slot) const
{
    // Six equal columns, each segment inset 2 px on every side: width 300 gives segW 50, and slot
    // 2 starts at x 102 with width 46. jmax keeps sizes non-negative on a tiny component.
    const auto segW = (float) getWidth() / 6.0f;
    return { (float) slot * segW + 2.0f, 2.0f, juce::jmax (segW - 4.0f, 0.0f), juce::jmax ((float) getHeight() - 4.0f, 0.0f) };
}

void RestSelector::mouseDown (const juce::MouseEvent& e)
{
    // Every press toggles the segment whose column holds x: margins, gaps and any button alike.
    const auto slot = (size_t) segmentIndex (e.position.x, (float) getWidth() / 6.0f, 6);
    restAttachments[slot]->setValueAsCompleteGesture (restEnabled[slot] ? 0.0f : 1.0f);
    repaint();
}

bool RestSelector::refreshFromParameters()
{
    bool changed = false;
    // update() is called before the || so that every attachment is updated even after an earlier
    // one reported a change.
    for (auto& attachment : restAttachments)
        changed = attachment->update() || changed;

    return changed;
}

void RestSelector::paint (juce::Graphics& g)
{
    // Two separate atomics: a mixed pair lasts until the next refresh.
    const auto rest = processor->currentRest.load();
    // A rest from another scale, or a negative rest, gives -1, so no slot is lit.
    const auto litSlot = rest >= 0 && processor->currentRestScale.load() == scaleIndex ? rest : -1;

    juce::uint32 enabled = 0;
    // Bit j is set for each enabled segment: segments 0 and 2 enabled give 5.
    for (size_t j = 0; j < restEnabled.size(); ++j)
        enabled |= restEnabled[j] ? (1u << j) : 0u;

    keptRow.draw (g, getLocalBounds(), { enabled, (juce::uint32) litSlot, (juce::uint32) getWidth(), (juce::uint32) getHeight(), accentColour.getARGB() }, [this, litSlot] (juce::Graphics& rg)
                  { paintRow (rg, litSlot); });
}

void RestSelector::paintRow (juce::Graphics& g, int litSlot)
{
    for (int j = 0; j < 6; ++j)
    {
        const auto r = segment (j);

        std::optional<juce::Colour> base;
        // A lit slot takes playColour even when its rest is also enabled.
        if (j == litSlot)
            base = playColour;
        else if (restEnabled[(size_t) j])
            base = accentColour;

        if (base)
            g.setGradientFill (linearGradient (base->brighter (0.12f), { r.getX(), 2.0f }, base->darker (0.18f), { r.getX(), r.getHeight() + 2.0f }));
        else
            g.setColour (controlColour);
        g.fillRoundedRectangle (r, 4.0f);

        g.setColour (juce::Colour (0xff2a2a3a));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);

        g.setFont (makeBoldFont (15.0f));
        g.setColour (base ? juce::Colours::black.withAlpha (0.75f) : dimTextColour);
        g.drawText (restLengthNames[j], r, juce::Justification::centred, true);
    }
}
} // namespace ui
