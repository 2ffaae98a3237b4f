#pragma once

#include "engine/OrvoAudioProcessor.h"
#include "tests/support/ProcessorRunner.h"
#include "tests/ui/UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

// Helpers for the widgets that show the engine: pointer presses as the framework delivers them,
// a host's view of parameter gestures, and component renders.
namespace displaytest
{
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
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
             false };
}

// A press and release at a position in the component's coordinates.
inline void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    component.mouseDown (makeMouseEvent (component, position, button));
    component.mouseUp (makeMouseEvent (component, position, {}));
}

// What a host hears of the processor's parameters: "begin id", "set id value", "end id".
class HostLog : private juce::AudioProcessorListener
{
public:
    explicit HostLog (OrvoAudioProcessor& p) :
        processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    std::vector<juce::String> events;

private:
    juce::String idOf (int index) const
    {
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            return parameter->getParameterID();
        return "?";
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ("set " + idOf (index) + " " + juce::String (value, 3));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ("end " + idOf (index)); }

    OrvoAudioProcessor& processor;
};

// The component painted alone into a transparent image of its size.
inline juce::Image renderComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (component.getWidth(), 1), juce::jmax (component.getHeight(), 1), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// The largest difference of any channel of any pixel, 255 for different sizes.
inline int largestDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 255;

    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const auto d : { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                largest = juce::jmax (largest, std::abs (d));
        }
    return largest;
}

// Publishes a note as the generator does, for the widgets to show.
inline void stageNote (OrvoAudioProcessor& p, int note, int scale, int pitchClass, int velocity)
{
    p.lastNote = note;
    p.lastNoteScale = scale;
    p.soundingNote = note;
    p.lastPitchClass = pitchClass;
    p.lastVelocity = velocity;
    p.currentRest = -1;
}

// The software renderer, also reading back the text drawn: each run of glyphs drawn left to right
// in one font and fill, with the characters it shows (blanks are not drawn, so they are missing).
class TextRecorder : public uitest::RecordingRenderer
{
public:
    struct Run
    {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
        juce::Rectangle<float> area; // from the first glyph's origin to the last one's, on the baseline
    };

    explicit TextRecorder (const juce::Image& image) :
        uitest::RecordingRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        placed.push_back ({ glyphNumber, { t.getTranslationX(), t.getTranslationY() } });
        uitest::RecordingRenderer::drawGlyph (glyphNumber, t);
    }

    std::vector<Run> runs() const
    {
        std::vector<Run> result;
        for (size_t i = 0; i < placed.size(); ++i)
        {
            const auto& glyph = glyphs[i];
            const auto character = characterOf (glyph.font, placed[i].glyph);
            const auto at = placed[i].position;
            const auto continues = ! result.empty()
                                   && result.back().font == glyph.font
                                   && result.back().colour == glyph.fill.colour
                                   && juce::approximatelyEqual (result.back().area.getY(), at.y)
                                   && at.x > result.back().area.getRight();
            if (continues)
            {
                result.back().text += character;
                result.back().area.setRight (at.x);
            }
            else
            {
                result.push_back ({ juce::String::charToString (character), glyph.font, glyph.fill.colour, { at.x, at.y, 0.0f, 0.0f } });
            }
        }
        return result;
    }

    // The runs drawn in fonts of this height.
    std::vector<Run> runsOfHeight (float height) const
    {
        std::vector<Run> result;
        for (const auto& run : runs())
            if (juce::approximatelyEqual (run.font.getHeight(), height))
                result.push_back (run);
        return result;
    }

private:
    struct Placed
    {
        int glyph;
        juce::Point<float> position;
    };

    static juce::juce_wchar characterOf (const juce::Font& font, int glyph)
    {
        juce::String printable;
        for (juce::juce_wchar c = 33; c < 127; ++c)
            printable += juce::String::charToString (c);

        juce::Array<int> glyphNumbers;
        juce::Array<float> offsets;
        font.getTypefacePtr()->getGlyphPositions (printable, glyphNumbers, offsets);
        const auto index = glyphNumbers.indexOf (glyph);
        return index >= 0 && index < printable.length() ? printable[index] : '?';
    }

    std::vector<Placed> placed;
};
} // namespace displaytest
