#pragma once

#include "editor/OrvoAudioProcessorEditor.h"
#include "tests/support/ProcessorRunner.h"
#include "tests/ui/ControlTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace editortest
{
constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;
constexpr auto vst3 = juce::AudioProcessor::wrapperType_VST3;

// A processor as the given wrapper makes it and the window on it; the window goes first.
struct EditorRig
{
    explicit EditorRig (juce::AudioProcessor::WrapperType type, const std::function<void (OrvoAudioProcessor&)>& beforeOpening = {}) :
        processor (makeProcessor (type))
    {
        if (beforeOpening)
            beforeOpening (*processor);
        editor = std::make_unique<OrvoAudioProcessorEditor> (*processor);
    }

    ~EditorRig() { editor.reset(); }

    // n refresh ticks, as the 66 ms timer would run them.
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    std::unique_ptr<OrvoAudioProcessor> processor;
    std::unique_ptr<OrvoAudioProcessorEditor> editor;
};

// Lets the framework deliver what is posted to the message thread (button clicks, async updates).
inline void dispatchMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// A button click as the framework performs it (the button's own click path, with its toggling).
inline void clickButton (juce::Button& button)
{
    button.triggerClick();
    dispatchMessages();
}

// The window painted as the screen would show it, on a display of that scale.
inline juce::Image renderEditor (juce::Component& editor, float displayScale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * displayScale), juce::roundToInt ((float) editor.getHeight() * displayScale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (displayScale));
    editor.paintEntireComponent (g, true);
    return image;
}

using uitest::channelDifference;
using uitest::maxChannelDifference;

inline float brightness (juce::Colour c)
{
    return (float) (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f;
}

// The brightest pixel of an area.
inline float peakBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    float best = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, brightness (image.getPixelAt (x, y)));
    return best;
}

inline void savePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace editortest
