#pragma once

#include "engine/OrvoAudioProcessor.h"
#include "ui/DeferredAttachment.h"
#include "ui/render/KeptPixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

namespace ui
{
// The six rest toggles of one scale as a row of labelled segments: enabled rests in the scale's
// accent, the rest the generator is now waiting out (when it came from this scale) in green.
// Repainted by its owner's refresh; reads the processor's atomics while painting. Message thread.
class RestSelector : public juce::Component
{
public:
    // letter 'a' or 'b' names the parameters ("aRest0".."aRest5"); scaleIndex 0 or 1 is compared
    // with the scale of the current rest.
    RestSelector (OrvoAudioProcessor& processor, char letter, int scaleIndex, juce::Colour accentColour);
    ~RestSelector() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Takes the rests' changes made off the message thread; true when any changed. The owner
    // repaints after it.
    bool refreshFromParameters();

    bool isRestEnabled (int slot) const { return restEnabled[(size_t) slot]; }

private:
    juce::Rectangle<float> segment (int slot) const;
    // The row with the rest in slot lit (-1: none).
    void paintRow (juce::Graphics& g, int litSlot);

    OrvoAudioProcessor* processor;
    int scaleIndex;
    juce::Colour accentColour;
    std::array<bool, 6> restEnabled {};
    std::array<std::unique_ptr<DeferredAttachment>, 6> restAttachments;
    // Repainted at every refresh, changed by few: its pixels are kept per what it shows.
    KeptPixels keptRow { 4 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestSelector)
};
} // namespace ui
