/*
 * Renders the piano keyboards and output panels in several staged engine states onto one sheet and
 * writes it to the gallery folder as ui-displays.png. The only check is that a non-empty file
 * results. For each state, the helpers set parameters and publish note fields through stageNote,
 * then paint the widget with paintEntireComponent at a shifted origin. All keyboard states share
 * one processor, so each state first resets the root and all twelve note switches. Each output
 * panel gets its own processor and fake MIDI devices.
 */
#include "tests/support/FakeMidiDevice.h"
#include "tests/ui/DisplayTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DrawingPrimitives.h"
#include "ui/Fonts.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/OutputPanel.h"
#include "ui/Palette.h"
#include "ui/PianoKeyboard.h"

#include <gtest/gtest.h>

using namespace displaytest;

namespace
{
// Draws a bold 11-point shadowed label in a row 440 wide and 14 high, above each widget.
void caption (juce::Graphics& g, const juce::String& text, int x, int y)
{
    g.setFont (ui::makeBoldFont (11.0f));
    ui::drawShadowedText (g, text, { x, y, 440, 14 }, juce::Justification::centredLeft, ui::dimTextColour);
}

// Saving and restoring the state keeps the origin shift from offsetting later drawing.
void drawComponentAt (juce::Graphics& g, juce::Component& component, int x, int y)
{
    g.saveState();
    g.setOrigin ({ x, y });
    component.paintEntireComponent (g, true);
    g.restoreState();
}

// Parameter ids are built as letter + "Note" + index, for example 'a' and 4 give "aNote4". All
// twelve are cleared first so that keys left on by the previous state do not carry over.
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

    // Each state sets the keyboard letter, the root, the enabled keys and the note to show as
    // sounding.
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
        // A keyboards take 0 and the A accent; B keyboards take 1 and the B accent.
        ui::PianoKeyboard keyboard (processor, s.letter, isA ? 0 : 1, isA ? ui::accentColourA : ui::accentColourB);
        keyboard.setBounds (0, 0, 421, 98);
        setPlainValue (processor, juce::String::charToString ((juce::juce_wchar) s.letter) + "Root", (float) s.root);
        setNotes (processor, s.letter, s.enabled);
        // A scale of -1 is clamped to 0 for stageNote. Because stageNote always sets soundingNote,
        // it is cleared to -1 afterwards to show nothing sounding.
        stageNote (processor, 60, juce::jmax (s.scale, 0), s.pitchClass, s.velocity);
        if (s.scale < 0)
            processor.soundingNote = -1;

        caption (g, s.name, x, y);
        drawComponentAt (g, keyboard, x, y + 16);
        // Each state takes 124 rows: a 16-row caption, the 98-high keyboard and a 10-row gap.
        y += 124;
    }
}

void drawOutputPanels (juce::Graphics& g, int x, int y)
{
    struct State
    {
        const char* name;
        juce::AudioProcessor::WrapperType type;
        const char* output;
        int note, scale, rest;
        bool playing;
        float peak;
        std::uint32_t history;
        int height;
    };

    // A note of -1 means nothing sounding. The peak sets outputPeak, history is the number of
    // staged history entries, and height is the panel's height.
    const State states[] = {
        { "STANDALONE, PAD, C#3 OF B, -6 DB", juce::AudioProcessor::wrapperType_Standalone, "synth", 61, 1, -1, true, 0.5f, 64, 262 },
        { "STANDALONE, DEVICE, REST, STOPPED", juce::AudioProcessor::wrapperType_Standalone, "dev-b", -1, 0, 3, false, 0.0f, 9, 262 },
        { "PLUG-IN, TO DAW, NOTE BELOW STRIP", juce::AudioProcessor::wrapperType_VST3, "", 10, 0, -1, true, 0.0f, 30, 262 },
        { "PLUG-IN, BELLS, LOUD, 240 HIGH", juce::AudioProcessor::wrapperType_VST3, "synth:bells", 96, 0, -1, true, 1.0f, 5, 240 },
    };

    // Builds the same two-device list on each call and is passed to the panel to supply its
    // devices.
    const auto devices = []
    {
        juce::Array<juce::MidiDeviceInfo> list;
        list.add ({ "Synth Module", "dev-a" });
        list.add ({ "Drum Box", "dev-b" });
        return list;
    };

    int column = 0;
    for (const auto& s : states)
    {
        FakeMidiDevices system ({ "dev-a", "dev-b" }); // outlives the processor and its open device
        auto processor = makeProcessor (s.type);
        system.attachTo (processor->midiOutputPort);
        processor->setOutput (s.output);

        ui::OutputPanel panel (*processor, devices);
        panel.setBounds (0, 0, 251, s.height);

        // Fills the 64-slot ring by k % 64 with a deterministic mix of two kinds of packed values,
        // chosen by k % 5. A history of 64 fills it exactly, and the count is then set to match.
        for (std::uint32_t k = 0; k < s.history; ++k)
            processor->noteHistory[k % 64] = k % 5 == 2 ? (int) (k % 6) + 512 + 256 * (int) (k % 2)
                                                        : 48 + (int) ((k * 7) % 24) + 256 * (int) ((k / 3) % 2) + 1024 * (int) (20 + (k * 13) % 108);
        processor->noteHistoryCount = s.history;
        // When the note is -1, note 67 is still staged so the last-note fields have content.
        // soundingNote is then overwritten with s.note.
        stageNote (*processor, s.note >= 0 ? s.note : 67, s.scale, 1, 110);
        processor->soundingNote = s.note;
        processor->currentRest = s.rest;
        processor->playing = s.playing;
        processor->currentBeat = 9.5;
        processor->outputPeak = s.peak;

        caption (g, s.name, x + column * 281, y);
        drawComponentAt (g, panel, x + column * 281, y + 16);
        // Panels alternate between two columns 281 apart. After each pair, y moves down 314 (16
        // caption + 262 panel + 36 gap).
        column = (column + 1) % 2;
        if (column == 0)
            y += 314;
    }
}
} // namespace

TEST (Gallery, RendersTheEngineDisplaysInSeveralStates)
{
    auto& lf = ui::getHardwareLookAndFeel();
    uitest::ScopedDefaultLookAndFeel asDefault (lf);

    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);

    // The sheet is ARGB and cleared to transparent before the panel background fills it.
    juce::Image sheet (juce::Image::ARGB, 1060, 660, true);
    {
        // The Graphics object is scoped so drawing finishes before the image is encoded.
        juce::Graphics g (sheet);
        ui::drawPanel (g, sheet.getBounds().toFloat(), 16.0f, false);
        drawKeyboards (g, *processor, 20, 20);
        drawOutputPanels (g, 480, 20);
    }

    const juce::File folder (ORVO_GALLERY_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("ui-displays.png");
    // The old file is deleted first because FileOutputStream appends to an existing file.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
    EXPECT_GT (file.getSize(), 0);
}
