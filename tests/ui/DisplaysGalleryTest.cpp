#include "tests/ui/DisplayTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DrawingPrimitives.h"
#include "ui/Fonts.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/PianoKeyboard.h"

#include <gtest/gtest.h>

using namespace displaytest;

namespace
{
void caption (juce::Graphics& g, const juce::String& text, int x, int y)
{
    g.setFont (ui::makeBoldFont (11.0f));
    ui::drawShadowedText (g, text, { x, y, 440, 14 }, juce::Justification::centredLeft, ui::dimTextColour);
}

void drawComponentAt (juce::Graphics& g, juce::Component& component, int x, int y)
{
    g.saveState();
    g.setOrigin ({ x, y });
    component.paintEntireComponent (g, true);
    g.restoreState();
}

void setNotes (OrvoAudioProcessor& processor, char letter, std::initializer_list<int> keys)
{
    for (int i = 0; i < 12; ++i)
        setPlainValue (processor, juce::String::charToString ((juce::juce_wchar) letter) + "Note" + juce::String (i), 0.0f);
    for (auto i : keys)
        setPlainValue (processor, juce::String::charToString ((juce::juce_wchar) letter) + "Note" + juce::String (i), 1.0f);
}

void drawKeyboards (juce::Graphics& g, OrvoAudioProcessor& processor, int x, int y)
{
    struct State
    {
        const char* name;
        char letter;
        int root;
        std::initializer_list<int> enabled;
        int scale, pitchClass, velocity; // scale -1: nothing sounding
    };

    const State states[] = {
        { "A, ROOT C, MAJOR, E SOUNDING AT VELOCITY 100", 'a', 0, { 0, 2, 4, 5, 7, 9, 11 }, 0, 4, 100 },
        { "A, ROOT C, MAJOR, C# (SWITCHED OFF) SOUNDING AT 30", 'a', 0, { 0, 2, 4, 5, 7, 9, 11 }, 0, 1, 30 },
        { "B, ROOT C#, PENTATONIC, KEY 0 (BLACK, LEFT END) AT 127", 'b', 1, { 0, 2, 4, 7, 9 }, 1, 0, 127 },
        { "B, ROOT D, KEY 11 (BLACK, RIGHT END) ENABLED, NOTHING SOUNDING", 'b', 2, { 0, 4, 7, 11 }, -1, 0, 0 },
        { "A, ROOT B, ALL KEYS OFF, A NOTE OF SCALE B SOUNDING", 'a', 11, {}, 1, 2, 90 },
    };

    for (const auto& s : states)
    {
        const auto isA = s.letter == 'a';
        ui::PianoKeyboard keyboard (processor, s.letter, isA ? 0 : 1, isA ? ui::accentColourA : ui::accentColourB);
        keyboard.setBounds (0, 0, 421, 98);
        setPlainValue (processor, juce::String::charToString ((juce::juce_wchar) s.letter) + "Root", (float) s.root);
        setNotes (processor, s.letter, s.enabled);
        stageNote (processor, 60, juce::jmax (s.scale, 0), s.pitchClass, s.velocity);
        if (s.scale < 0)
            processor.soundingNote = -1;

        caption (g, s.name, x, y);
        drawComponentAt (g, keyboard, x, y + 16);
        y += 124;
    }
}
} // namespace

TEST (Gallery, RendersTheEngineDisplaysInSeveralStates)
{
    auto& lf = ui::getHardwareLookAndFeel();
    uitest::ScopedDefaultLookAndFeel asDefault (lf);

    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);

    juce::Image sheet (juce::Image::ARGB, 900, 660, true);
    {
        juce::Graphics g (sheet);
        ui::drawPanel (g, sheet.getBounds().toFloat(), 16.0f, false);
        drawKeyboards (g, *processor, 20, 20);
    }

    const juce::File folder (ORVO_GALLERY_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("ui-displays.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
    EXPECT_GT (file.getSize(), 0);
}
