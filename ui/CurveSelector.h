#pragma once

#include "ui/DeferredAttachment.h"
#include "ui/DrawingPrimitives.h"
#include "ui/FrameAnimator.h"
#include "ui/render/KeptPixels.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace ui
{
// The sweep's curve ("morphCurve") as four keys, each carrying a drawing of its curve; the chosen
// key is lit in the accent colour and the light fades from key to key. Message thread only.
class CurveSelector : public juce::Component,
                      public juce::TooltipClient
{
public:
    CurveSelector (juce::RangedAudioParameter& parameter, juce::Colour accent);
    ~CurveSelector() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

    // The tooltip of the key at a position in the selector's own coordinates.
    juce::String getTooltipAt (juce::Point<float> position) const;

    // The curve of key index over t in 0..1, as the sweep shapes its travel; any other index is
    // the straight line.
    static float shapeCurve (int index, float t);

    // Takes a curve chosen off the message thread and starts its fade; true when it did.
    bool refreshFromParameters() { return attachment.update(); }

    int getSelectedIndex() const { return selectedIndex; }
    float getHighlightLevel (int index) const { return highlightLevels[(size_t) index]; }

    // The lit key's colour; only a bright one glows. The owner repaints after writing it.
    juce::Colour accentColour;

    // Eases the lights; stepped by its timer.
    FrameAnimator animator;

private:
    bool stepHighlights();
    juce::Rectangle<float> keyFace (int index) const;
    void paintKeys (juce::Graphics&);

    int selectedIndex = 0;
    std::array<float, 4> highlightLevels {};
    std::array<GlowCache, 4> glows;
    // The keys' pixels per lights and colour, as a segmented selector keeps its row's.
    KeptPixels kept { 12 };
    DeferredAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveSelector)
};
} // namespace ui
