#pragma once

#include "engine/OrvoAudioProcessor.h"
#include "tests/support/ProcessorRunner.h"
#include "tests/ui/ControlTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Helpers for the widgets that show the engine, beside the controls' (ControlTestSupport.h): the
// published values staged as the generator writes them, and the text a paint draws read back.
namespace displaytest
{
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
