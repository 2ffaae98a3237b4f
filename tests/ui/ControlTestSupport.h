#pragma once

#include "tests/support/ProcessorRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace uitest
{
// What a host hears of the parameters: gesture begin and end and every value, as lines such as
// "begin morphPos", "morphPos 37.5" (plain value) and "end morphPos".
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (OrvoAudioProcessor& p) :
        processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        auto* parameter = ranged (index);
        events.add (parameter->getParameterID() + " " + juce::String (parameter->convertFrom0to1 (value)));
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + ranged (index)->getParameterID());
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + ranged (index)->getParameterID());
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::StringArray events;

private:
    juce::RangedAudioParameter* ranged (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    }

    OrvoAudioProcessor& processor;
};

// A mouse event on component at position (its own coordinates), as the framework would deliver it.
inline juce::MouseEvent mouseAt (juce::Component& component,
                                 juce::Point<float> position,
                                 juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                 bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             1,
             dragged };
}

inline void click (juce::Component& component, juce::Point<float> position)
{
    component.mouseDown (mouseAt (component, position));
    component.mouseUp (mouseAt (component, position));
}

// The component and its children painted as the window would paint it, on a transparent canvas.
inline juce::Image snapshot (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

inline int channelDifference (juce::Colour p, juce::Colour q)
{
    int worst = 0;
    for (const auto d : { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
        worst = juce::jmax (worst, std::abs (d));
    return worst;
}

// Largest difference of any channel of any pixel; images of different sizes differ by 255.
inline int maxChannelDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 255;

    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            worst = juce::jmax (worst, channelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y)));
    return worst;
}

inline std::unique_ptr<OrvoAudioProcessor> makeControlProcessor()
{
    return makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
}

inline int choiceIndex (OrvoAudioProcessor& processor, const juce::String& identifier)
{
    return (int) getPlainValue (processor, identifier);
}
} // namespace uitest
