#pragma once

#include "ui/DeferredAttachment.h"
#include "ui/DrawingPrimitives.h"
#include "ui/FrameAnimator.h"
#include "ui/render/KeptPixels.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace ui
{
// One choice parameter as a row (or column) of hardware keys in a well, the chosen key lit in the
// accent colour. A click is one host gesture; a change from anywhere fades the light across.
// Message thread only.
class SegmentedSelector : public juce::Component,
                          public juce::TooltipClient
{
public:
    SegmentedSelector (juce::RangedAudioParameter& parameter,
                       const juce::StringArray& labels,
                       juce::Colour accent,
                       const juce::StringArray& tooltips = {});
    ~SegmentedSelector() override;

    // Stacks the keys top to bottom.
    void setVertical();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

    // The tooltip of the key at a position in the selector's own coordinates.
    juce::String getTooltipAt (juce::Point<float> position) const;

    // Takes a choice made off the message thread and starts its fade; true when it did.
    bool refreshFromParameters() { return attachment->update(); }

    // One animation frame; true while a light still moves.
    bool stepHighlights();

    int getSelectedIndex() const { return selectedIndex; }
    float getHighlightLevel (int index) const { return highlightLevels[(size_t) index]; }

    // The lit key's colour; only a bright one gets a glow. The owner repaints after writing it.
    juce::Colour accentColour;

    // Eases the lights; stepped by its timer.
    FrameAnimator animator;

private:
    int segmentAt (juce::Point<float> position) const;
    float segmentSize() const;
    juce::Rectangle<float> keyFace (int index) const;

    juce::StringArray labels;
    juce::StringArray tooltips;
    int selectedIndex = 0;
    bool vertical = false;
    std::vector<float> highlightLevels;
    // The two halos of each key, blurred once per size.
    std::vector<std::array<GlowCache, 2>> glows;
    // The row's pixels per lights and colour: the window repaints a selector whose lights stand
    // still at every refresh that the host's changes bring, and a fade passes the same levels
    // again and again.
    KeptPixels kept { 12 };
    // The well alone, the same under every light: a fade's frames are new rows, over the same well.
    KeptPixels keptWell { 2 };
    std::unique_ptr<DeferredAttachment> attachment;

    void paintRow (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedSelector)
};
} // namespace ui
