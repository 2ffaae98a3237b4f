#pragma once

#include "engine/OrvoAudioProcessor.h"
#include "ui/DeferredAttachment.h"
#include "ui/DrawingPrimitives.h"
#include "ui/render/KeptBlends.h"
#include "ui/render/KeptPixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The morph position between scale A (left, 0) and B (right, 100): a violet-to-cyan fill, an amber
// thumb and the percentage. A press or drag sets "morphPos" as one host gesture, or, while the
// automatic sweep runs, asks the engine to move the sweep there instead. A right click opens the
// controller-learning menu. Message thread only; talks to the audio thread through single atomics.
class MorphBar : public juce::Component
{
public:
    explicit MorphBar (OrvoAudioProcessor& processor);
    ~MorphBar() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // The bar at a position, as paint draws it.
    void paintAt (juce::Graphics&, float position);

    // Takes a position set off the message thread; true when it did. The owner repaints the bar
    // at its refresh.
    bool refreshFromParameters() { return positionAttachment.update(); }

    // The right-click menu as it stands now: learn (or the waiting note while armed) and forget.
    juce::PopupMenu createControllerMenu() const;

    // x across the bar as a morph position, clamped to 0..100.
    float positionFromX (float x) const;

private:
    bool isSweeping() const;
    void showControllerMenu();

    OrvoAudioProcessor* processor;
    // Read while painting and at each press.
    const std::atomic<float>* autoSweep;
    float position = 0.0f;
    bool dragging = false;
    // The pointer (mouse, pen or finger) whose press began the drag; only it moves and ends it.
    int dragSource = -1;
    bool seeking = false;
    GlowCache thumbGlow;
    // The refresh repaints the bar whether or not it moved: its pixels are kept per position.
    KeptPixels keptBar { 4 };
    // The well under the bar's every position, and the end letters over its every fill.
    KeptPixels keptWell { 2 };
    KeptBlends keptEnds { 4 };
    DeferredAttachment positionAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorphBar)
};
} // namespace ui
