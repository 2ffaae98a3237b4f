/*
 * Paints every drawing primitive and widget style onto one 1240 x 900 sheet in labelled panels.
 * The sheet is written as ui-gallery.png and read back to check that its size survives. Each
 * helper builds a throwaway widget, sets the state to show, and calls the look-and-feel draw
 * method directly, with the origin moved by at. This lets the widget draw in its own local
 * coordinates without being placed in a window. States the drawing reads from component
 * properties, such as "litAmt", are set on the widget beforehand.
 */
#include "resources/UiResources.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DrawingPrimitives.h"
#include "ui/Fonts.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/KeyFaceAndKnob.h"
#include "ui/KeyboardStrip.h"
#include "ui/Logo.h"
#include "ui/Palette.h"
#include "ui/Screens.h"

#include <gtest/gtest.h>

namespace
{
// Draws with the origin moved to area's corner, as the framework does for a child component.
void at (juce::Graphics& g, juce::Point<int> origin, const std::function<void()>& draw)
{
    // The save and restore pair keeps the origin shift from leaking into whatever is drawn next.
    g.saveState();
    g.setOrigin (origin);
    draw();
    g.restoreState();
}

// Captions default to 200 wide; longer ones pass their own width.
void caption (juce::Graphics& g, const juce::String& text, int x, int y, int w = 200)
{
    g.setFont (ui::makeBoldFont (11.0f));
    ui::drawShadowedText (g, text, { x, y, w, 14 }, juce::Justification::centredLeft, ui::dimTextColour);
}

// Six button states are placed 102 apart. Each LED is drawn in sheet coordinates from the button's
// bounds, and then the face and text are drawn inside at, in the button's local coordinates.
void drawTextButtons (juce::Graphics& g, ui::HardwareLookAndFeel& lf, int x, int y)
{
    struct State
    {
        const char* name;
        std::optional<double> litAmt;
        bool toggled, highlighted, down;
    };

    const State states[] = {
        { "UNLIT", {}, false, false, false },
        { "HALF", 0.5, false, false, false },
        { "LIT", {}, true, false, false },
        { "PRESSED", {}, false, false, true },
        { "HOVER", {}, false, true, false },
        { "LIT+HOVER", {}, true, true, false },
    };

    for (const auto& s : states)
    {
        juce::TextButton button (s.name);
        button.setBounds (x, y, 92, 28);
        button.setToggleState (s.toggled, juce::dontSendNotification);
        // Only HALF sets "litAmt" (0.5), so the sheet shows a partial level beside the states
        // driven by toggle, highlight and down.
        if (s.litAmt)
            button.getProperties().set ("litAmt", *s.litAmt);

        // The LED comes before the face so the face is painted over it where the two overlap.
        ui::drawButtonLed (g, button, ui::ledColour, ui::getLitAmount (button), 4);
        at (g, button.getPosition(), [&]
            {
            lf.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), s.highlighted, s.down);
            lf.drawButtonText (g, button, s.highlighted, s.down); });
        x += 102;
    }
}

// Draws two rows, lit at 1 and at 0.35, of six accent keys each. drawButtonFace returns the label
// colour that suits its face, and that colour is used for the text.
void drawAccentKeys (juce::Graphics& g, int x, int y)
{
    const std::pair<const char*, juce::Colour> accents[] = {
        { "LED", ui::ledColour }, { "PLAY", ui::playColour }, { "MORPH", ui::morphColour }, { "TEXT", ui::textColour }, { "A", ui::accentColourA }, { "B", ui::accentColourB }
    };

    for (const float lit : { 1.0f, 0.35f })
    {
        auto kx = x;
        for (const auto& [name, accent] : accents)
        {
            const juce::Rectangle<float> face ((float) kx, (float) y, 92, 28);
            const auto label = ui::drawButtonFace (g, face, lit, accent, false, false);
            g.setFont (ui::makeFont (13.0f));
            g.setColour (label);
            g.drawText (name, face, juce::Justification::centred, true);
            kx += 102;
        }
        y += 36;
    }
}

void drawToggles (juce::Graphics& g, ui::HardwareLookAndFeel& lf, int x, int y)
{
    // Hover combines a level of 0 with the highlight, so it shows hover without any lit level.
    const std::tuple<const char*, double, bool> states[] = { { "Off", 0.0, false }, { "Half", 0.5, false }, { "On", 1.0, false }, { "Hover", 0.0, true } };

    for (const auto& [name, lit, highlighted] : states)
    {
        juce::ToggleButton button (name);
        button.setSize (150, 30);
        // The property is set even at 0, so every toggle reads an explicit level.
        button.getProperties().set ("litAmt", lit);
        at (g, { x, y }, [&]
            { lf.drawToggleButton (g, button, highlighted, false); });
        x += 150;
    }
}

void drawSliders (juce::Graphics& g, ui::HardwareLookAndFeel& lf, int x, int y)
{
    juce::Slider bar (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    bar.setRange (0.0, 1.0);
    bar.setValue (0.62, juce::dontSendNotification);
    bar.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack); // falls back to the LED colour
    at (g, { x, y }, [&]
        { lf.drawLinearSlider (g, 0, 0, 220, 24, 0.62f * 220.0f, 0, 220, juce::Slider::LinearHorizontal, bar); });

    juce::Slider amber (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    amber.setColour (juce::Slider::trackColourId, ui::morphColour);
    at (g, { x, y + 30 }, [&]
        { lf.drawLinearSlider (g, 0, 0, 220, 24, 0.3f * 220.0f, 0, 220, juce::Slider::LinearHorizontal, amber); });

    for (const bool enabled : { true, false })
    {
        // The tempo bar is drawn twice, enabled at 128 and disabled at its minimum of 20. The text
        // function turns 128 into "128 BPM", and the ID "bpm" is set on each copy.
        juce::Slider tempo (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        tempo.setComponentID ("bpm");
        tempo.setRange (20.0, 300.0, 1.0);
        tempo.setValue (enabled ? 128.0 : 20.0, juce::dontSendNotification);
        tempo.textFromValueFunction = [] (double v)
        { return juce::String (juce::roundToInt (v)) + " BPM"; };
        tempo.setEnabled (enabled);
        // The enabled copy sits at x + 240 and the disabled one 140 further right, at x + 380.
        at (g, { x + 240 + (enabled ? 0 : 140), y }, [&]
            { lf.drawLinearSlider (g, 0, 0, 120, 34, 0, 0, 0, juce::Slider::LinearBar, tempo); });
    }

    // Each tuple gives minimum, maximum, value and fill colour. The proportion passed to the draw
    // call comes from the range: -10 in -24 to 24 gives 14 / 48, about 0.29.
    const std::tuple<double, double, double, juce::Colour> knobs[] = {
        { 0.0, 1.0, 0.0, ui::accentColourA },
        { 0.0, 1.0, 0.35, ui::accentColourA },
        { 0.0, 1.0, 1.0, ui::accentColourB },
        { -24.0, 24.0, 0.0, ui::textColour.withAlpha (0.9f) },
        { -24.0, 24.0, -10.0, ui::morphColour },
        { -24.0, 24.0, 16.0, ui::ledColour },
    };

    auto kx = x + 520;
    for (const auto& [minimum, maximum, value, colour] : knobs)
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setRange (minimum, maximum);
        knob.setValue (value, juce::dontSendNotification);
        knob.setColour (juce::Slider::rotarySliderFillColourId, colour);
        // Knobs are 64 square, raised 10 above the row and placed 74 apart.
        at (g, { kx, y - 10 }, [&]
            { lf.drawRotarySlider (g, 0, 0, 64, 64, (float) knob.valueToProportionOfLength (value), 0, 0, knob); });
        kx += 74;
    }
    // After six knobs kx has advanced 444, so two bare knobs follow at x + 964 and 40 further
    // right.
    ui::drawKnob (g, { (float) kx, (float) y, 30, 30 }, 0.5f, ui::textColour.withAlpha (0.45f), false);
    ui::drawKnob (g, { (float) kx + 40, (float) y + 5, 20, 20 }, 0.8f, ui::morphColour, false);
}

void drawComboAndMenu (juce::Graphics& g, ui::HardwareLookAndFeel& lf, int x, int y)
{
    juce::ComboBox box;
    box.addItem ("Warm Pad", 1);
    box.addItem ("Bells", 2);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setSize (180, 28);
    at (g, { x, y }, [&]
        { box.paintEntireComponent (g, false); });

    // A panel-coloured rectangle is filled behind the menu parts. Headers sit at 0 and 44, with
    // one item row between them at 26.
    g.setColour (ui::panelColour);
    g.fillRect (x + 200, y - 6, 220, 70);
    at (g, { x + 200, y - 6 }, [&]
        {
        lf.drawPopupMenuSectionHeader (g, { 0, 0, 220, 26 }, "Static");
        g.setFont (lf.getPopupMenuFont());
        g.setColour (ui::textColour);
        g.drawText ("Glass Steps", juce::Rectangle<float> (24, 26, 190, 22), juce::Justification::centredLeft, true);
        lf.drawPopupMenuSectionHeader (g, { 0, 44, 220, 26 }, "Sweeps"); });
}

// Draws three screens 270 apart. The two sounding screens get an accent outline, bright accent
// text and a full play dot; the "-" screen dims its text and dot to 0.22 alpha.
void drawScreens (juce::Graphics& g, int x, int y)
{
    const std::tuple<const char*, juce::Colour, juce::Colour, bool> screens[] = {
        { "C#4", ui::ledColour.interpolatedWith (ui::accentColourA, 0.38f), ui::accentColourA, true },
        { "G2", ui::ledColour.interpolatedWith (ui::accentColourB, 0.22f), ui::accentColourB, true },
        { "-", ui::ledColour, ui::ledColour, false },
    };

    for (const auto& [text, tint, accent, sounding] : screens)
    {
        const juce::Rectangle<float> screen ((float) x, (float) y, 250, 54);
        ui::drawScreen (g, screen, tint);
        if (sounding)
            ui::drawRoundedOutline (g, screen, accent, 0.9f);
        g.setFont (ui::makeBoldFont (30.0f));
        const auto colour = sounding ? accent.brighter (0.35f) : ui::ledColour.withAlpha (0.22f);
        ui::drawGlowText (g, text, { x + 32, y + 4, 120, 46 }, juce::Justification::centredLeft, colour, 7);
        g.setFont (ui::makeBoldFont (12.0f));
        g.setColour (ui::ledColour.withAlpha (0.85f));
        g.drawText ("BAR 3", juce::Rectangle<float> ((float) x + 150, (float) y + 4, 86, 23), juce::Justification::centredRight, true);
        g.drawText ("BEAT 2", juce::Rectangle<float> ((float) x + 150, (float) y + 27, 86, 23), juce::Justification::centredRight, true);
        g.setColour (ui::playColour.withAlpha (sounding ? 1.0f : 0.22f));
        g.fillEllipse ((float) x + 15.5f, (float) y + 21.5f, 11, 11);
        // The glass is drawn last so it covers the text, the dot and the outline.
        ui::drawScreenGlass (g, screen);
        x += 270;
    }
}

// Draws four screws whose third argument steps 0, 30, 60 and 90, then six LEDs 26 apart, an inset
// well and a glowing rounded blob.
void drawSmallParts (juce::Graphics& g, int x, int y)
{
    for (int i = 0; i < 4; ++i)
        ui::drawScrew (g, { (float) x + 10 + 24 * (float) i, (float) y + 10 }, 30.0f * (float) i, 10);

    // The first three LEDs show the play colour at levels 0, 0.3 and 1; the rest show other
    // colours at full level.
    const std::pair<float, juce::Colour> leds[] = { { 0.0f, ui::playColour }, { 0.3f, ui::playColour }, { 1.0f, ui::playColour }, { 1.0f, ui::morphColour }, { 1.0f, ui::alertColour }, { 1.0f, ui::accentColourB } };
    auto lx = x + 120;
    for (const auto& [level, colour] : leds)
    {
        ui::drawLed (g, { (float) lx, (float) y + 10 }, level, colour, 10);
        lx += 26;
    }

    ui::drawInsetWell (g, { (float) x + 290, (float) y, 160, 22 }, 4);
    juce::Path blob;
    blob.addRoundedRectangle ((float) x + 480, (float) y + 2, 80, 18, 9);
    // The glow is drawn before the fill so the solid blob sits over its own halo.
    ui::drawGlow (g, blob, ui::accentColourA.withAlpha (0.8f), 10);
    g.setColour (ui::accentColourA);
    g.fillPath (blob);
}
} // namespace

TEST (Gallery, RendersEveryPrimitiveAndWidgetStyleOntoOneSheet)
{
    auto& lf = ui::getHardwareLookAndFeel();
    uitest::ScopedDefaultLookAndFeel asDefault (lf);

    // The logo is loaded from embedded resources, and the test stops here if it fails to decode.
    const auto logo = juce::ImageFileFormat::loadFrom (UiResources::logo_png, (size_t) UiResources::logo_pngSize);
    ASSERT_TRUE (logo.isValid());

    auto sheet = juce::Image (juce::Image::ARGB, 1240, 900, true);
    {
        juce::Graphics g (sheet);
        // The whole sheet gets a background panel first; the three inset panels below are drawn
        // over it.
        ui::drawPanel (g, sheet.getBounds().toFloat(), 16, false);

        ui::drawLogo (g, logo, { 20, 12, 87, 34 });
        g.setFont (ui::makeBoldFont (20.0f));
        ui::drawShadowedText (g, "SCALE VANTOR", { 120, 12, 300, 34 }, juce::Justification::centredLeft, ui::textColour);
        ui::drawLogo (g, logo, { 900, 10, 300, 60 });

        ui::drawPanel (g, { 10, 80, 1220, 250 }, 10, true);
        // One screw goes at each corner of the first inset panel.
        for (const auto& p : { juce::Point<float> (20, 90), { 1220, 90 }, { 20, 320 }, { 1220, 320 } })
            ui::drawScrew (g, p, 35, 10);
        caption (g, "TEXT BUTTONS", 30, 90);
        drawTextButtons (g, lf, 30, 108);
        caption (g, "KEY FACES: LIT 1 AND 0.35", 30, 146);
        drawAccentKeys (g, 30, 164);
        caption (g, "TOGGLES", 660, 146);
        // The same four toggle states are drawn as two identical rows, at y 164 and 200.
        drawToggles (g, lf, 660, 164);
        drawToggles (g, lf, 660, 200);
        caption (g, "SMALL PARTS", 30, 244);
        drawSmallParts (g, 30, 262);
        caption (g, "COMBO BOX AND MENU HEADERS", 660, 244);
        drawComboAndMenu (g, lf, 660, 266);

        ui::drawPanel (g, { 10, 340, 1220, 140 }, 10, true);
        caption (g, "SLIDERS, TEMPO SCREEN (ENABLED, DISABLED) AND KNOBS", 30, 350, 500);
        drawSliders (g, lf, 30, 390);

        ui::drawPanel (g, { 10, 490, 1220, 400 }, 10, true);
        caption (g, "SCREENS", 30, 500);
        drawScreens (g, 30, 520);

        caption (g, "LEVEL METERS", 850, 500);
        auto mx = 850.0f;
        // Levels run from 0 through a tiny 0.0001 to full, so both the empty case and a barely
        // non-zero case appear.
        for (const float level : { 0.0f, 0.0001f, 0.5f, 0.8f, 1.0f })
        {
            ui::drawLevelMeter (g, { mx, 520, 16, 150 }, level);
            mx += 28.0f;
        }

        caption (g, "KEYBOARD STRIP: C4 FULL, D#5 0.6, A0 0.2, 12 IN A", 30, 590, 400);
        // The level function lights 60, 75 and 21 as the caption names them (C4, D#5, A0) and
        // leaves every other note at 0.
        ui::drawKeyboardStrip (
            g, { 30, 610, 800, 38 }, [] (int note)
            { return note == 60 ? 0.999f : note == 75 ? 0.6f
                                       : note == 21   ? 0.2f
                                                      : 0.0f; },
            ui::accentColourA);
        // The second strip is taller (60) and lights 12 and 66 at 0.8; the third strip lights
        // nothing.
        ui::drawKeyboardStrip (
            g, { 30, 660, 800, 60 }, [] (int note)
            { return note == 12 || note == 66 ? 0.8f : 0.0f; },
            ui::accentColourB);
        ui::drawKeyboardStrip (
            g, { 30, 730, 800, 38 }, [] (int)
            { return 0.0f; },
            ui::ledColour);

        caption (g, "KEYS", 850, 690);
        // The white keys are drawn at levels 0, 0.2 and 1, and the black keys at 0, 0.5 and 1.
        ui::drawWhiteKey (g, { 850, 710, 22, 100 }, 0.0f, ui::ledColour);
        ui::drawWhiteKey (g, { 876, 710, 22, 100 }, 0.2f, ui::ledColour);
        ui::drawWhiteKey (g, { 902, 710, 22, 100 }, 1.0f, ui::ledColour);
        ui::drawBlackKey (g, { 930, 710, 14, 60 }, 0.0f, ui::morphColour);
        ui::drawBlackKey (g, { 950, 710, 14, 60 }, 0.5f, ui::morphColour);
        ui::drawBlackKey (g, { 970, 710, 14, 60 }, 1.0f, ui::morphColour);
    }

    const juce::File folder (ORVO_GALLERY_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("ui-gallery.png");
    // The old file is deleted first because FileOutputStream appends to an existing file.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }

    // Reading the PNG back and comparing bounds confirms the written file decodes to the sheet's
    // size.
    const auto reread = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (reread.getBounds(), sheet.getBounds());
}
