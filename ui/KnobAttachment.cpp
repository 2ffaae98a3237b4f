#include "ui/KnobAttachment.h"

namespace ui
{
KnobAttachment::KnobAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Slider& sliderToUse) :
    slider (sliderToUse),
    parameter (*state.getParameter (parameterId)),
    attachment (state, parameterId, sliderToUse)
{
}

KnobAttachment::~KnobAttachment()
{
    // The slider ends its drag only on the mouse release, and by then nothing listens.
    if (slider.getThumbBeingDragged() >= 0)
        parameter.endChangeGesture();
}
} // namespace ui
