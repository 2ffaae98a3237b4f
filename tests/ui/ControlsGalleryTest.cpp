/*
 * Renders every custom control in several states onto one sheet image, as a visual gallery. It
 * then writes the sheet as a PNG in the gallery folder and checks that it reads back at the same
 * size. Each state is set through the processor's parameter values, or its display fields, before
 * the control is snapshotted. Fades are advanced by calling timer callbacks directly, so no
 * message loop is needed. Sheet draws the background panel, the titled plates and the captions,
 * and places snapshots at fixed positions.
 */
#include "engine/Parameters.h"
#include "tests/ui/ControlTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AnimatedButton.h"
#include "ui/CurveSelector.h"
#include "ui/DrawingPrimitives.h"
#include "ui/Fonts.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/MorphBar.h"
#include "ui/Palette.h"
#include "ui/RestSelector.h"
#include "ui/SegmentedSelector.h"
#include "ui/TransportButton.h"

#include <gtest/gtest.h>

namespace
{
// The accent used to show controls whose auto-sweep is off.
const juce::Colour sweepOffGrey (0xff3d4048);

// image is declared before g, so the image exists when g is built to draw on it.
class Sheet
{
public:
    Sheet (int width, int height) :
        image (juce::Image::ARGB, width, height, true),
        g (image)
    {
        ui::drawPanel (g, image.getBounds().toFloat(), 16, false);
    }

    void plate (juce::Rectangle<float> area, const juce::String& title)
    {
        ui::drawPanel (g, area, 10, true);
        // Screws are placed 10 pixels in from each corner of the plate.
        for (const auto& p : { area.getTopLeft() + juce::Point<float> (10, 10),
                               area.getTopRight() + juce::Point<float> (-10, 10),
                               area.getBottomLeft() + juce::Point<float> (10, -10),
                               area.getBottomRight() + juce::Point<float> (-10, -10) })
            ui::drawScrew (g, p, 35, 10);
        caption (title, (int) area.getX() + 24, (int) area.getY() + 6, 500);
    }

    void caption (const juce::String& text, int x, int y, int w = 300)
    {
        g.setFont (ui::makeBoldFont (11.0f));
        ui::drawShadowedText (g, text, { x, y, w, 14 }, juce::Justification::centredLeft, ui::dimTextColour);
    }

    // The component as the window paints it, at (x, y).
    void place (juce::Component& c, int x, int y)
    {
        // Each snapshot is taken at the moment of the call, so a control can be placed again after
        // its parameter changes.
        g.drawImageAt (uitest::snapshot (c), x, y);
    }

    // An animated button with the light its parent throws around it.
    void placeLitButton (ui::AnimatedButton& b, int x, int y)
    {
        // The position is set first because drawButtonLed is given the button itself. The light
        // goes onto the sheet under the button's own snapshot.
        b.setTopLeftPosition (x, y);
        ui::drawButtonLed (g, b, b.findColour (juce::TextButton::buttonOnColourId), ui::getLitAmount (b), 4);
        place (b, x, y);
    }

    juce::Image image;
    juce::Graphics g;
};

// Calls the callback directly, once per frame, without starting the timer.
void stepFrames (juce::Timer& timer, int frames)
{
    for (int i = 0; i < frames; ++i)
        timer.timerCallback();
}
} // namespace

TEST (ControlsGallery, RendersEveryControlInItsStatesOntoASheetOfItsOwn)
{
    auto& lf = ui::getHardwareLookAndFeel();
    uitest::ScopedDefaultLookAndFeel asDefault (lf);
    auto processor = uitest::makeControlProcessor();
    auto& parameters = processor->parameters;

    Sheet sheet (1000, 840);

    // Segmented selectors.
    sheet.plate ({ 10, 10, 980, 200 }, "SEGMENTED SELECTORS: MORPH MODE (AMBER, GREY), TEMPO SOURCE; RATE AND LENGTH MODES");
    // Mode 1 is selected. The same selector is then placed twice, once in amber and once with the
    // grey accent.
    setPlainValue (*processor, "morphMode", 1.0f);
    // The editor's labels: A -> B, A -> B with a loop arrow, A <-> B.
    const juce::StringArray morphModeLabels { juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B")),
                                              juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B \xe2\x86\xbb")),
                                              juce::String (juce::CharPointer_UTF8 ("A \xe2\x87\x84 B")) };
    ui::SegmentedSelector morphMode (*parameters.getParameter ("morphMode"), morphModeLabels, ui::morphColour);
    morphMode.setSize (298, 26);
    sheet.place (morphMode, 30, 40);
    morphMode.accentColour = sweepOffGrey;
    sheet.place (morphMode, 30, 76);

    setPlainValue (*processor, "tempoSource", 0.0f);
    ui::SegmentedSelector tempoSource (*parameters.getParameter ("tempoSource"), tempoSourceNames, ui::textColour);
    tempoSource.setSize (140, 26);
    sheet.place (tempoSource, 30, 112);

    setPlainValue (*processor, "morphDurMode", 0.0f);
    ui::SegmentedSelector duration (*parameters.getParameter ("morphDurMode"), durationModeNames, ui::morphColour);
    duration.setSize (178, 26);
    // The value changes after the selector is built, so it fades toward the new segment. Two
    // frames leave it mid-fade.
    setPlainValue (*processor, "morphDurMode", 1.0f);
    stepFrames (duration.animator, 2);
    sheet.caption ("MID-FADE", 190, 150);
    sheet.place (duration, 190, 166);

    setPlainValue (*processor, "intervalMode", 0.0f);
    ui::SegmentedSelector rate (*parameters.getParameter ("intervalMode"), timingModeNames, ui::textColour);
    rate.setVertical();
    rate.setSize (122, 96);
    sheet.place (rate, 400, 40);

    setPlainValue (*processor, "lengthMode", 2.0f);
    ui::SegmentedSelector length (*parameters.getParameter ("lengthMode"), timingModeNames, sweepOffGrey);
    length.setVertical();
    length.setSize (122, 96);
    sheet.place (length, 540, 40);

    // Built while lengthMode is still 2, then switched to 1. Three frames show the fade in
    // progress.
    ui::SegmentedSelector lengthLed (*parameters.getParameter ("lengthMode"), timingModeNames, ui::ledColour);
    lengthLed.setVertical();
    lengthLed.setSize (122, 96);
    setPlainValue (*processor, "lengthMode", 1.0f);
    stepFrames (lengthLed.animator, 3);
    sheet.place (lengthLed, 680, 40);
    sheet.caption ("MID-FADE", 820, 40);

    // Curve selectors.
    sheet.plate ({ 10, 220, 980, 150 }, "CURVE SELECTOR: EACH CURVE CHOSEN (AMBER), AND WITH AUTO-SWEEP OFF");
    for (int i = 0; i < 4; ++i)
    {
        setPlainValue (*processor, "morphCurve", (float) i);
        ui::CurveSelector curve (*parameters.getParameter ("morphCurve"), ui::morphColour);
        curve.setSize (298, 26);
        // The four curves are laid out two by two. For example, i = 3 goes to x 30 + 330 = 360 and
        // y 250 + 40 = 290.
        sheet.place (curve, 30 + (i % 2) * 330, 250 + (i / 2) * 40);
    }
    // Shows the last value set in the loop, curve 3, with the grey accent.
    ui::CurveSelector greyCurve (*parameters.getParameter ("morphCurve"), sweepOffGrey);
    greyCurve.setSize (298, 26);
    sheet.place (greyCurve, 30, 330);

    // Buttons.
    sheet.plate ({ 10, 380, 980, 130 }, "TRANSPORT (STOPPED, HOVERED, RUNNING) AND ANIMATED BUTTONS (OFF, MID-FADE, ON)");
    ui::TransportButton transport;
    transport.setSize (76, 26);
    for (int i = 0; i < 3; ++i)
    {
        // i = 0 is stopped, i = 1 is drawn highlighted as the hovered state, and i = 2 is running.
        transport.setToggleState (i == 2, juce::dontSendNotification);
        auto image = uitest::render (76, 26, [&] (juce::Graphics& g)
                                     { transport.paintButton (g, i == 1, false); });
        sheet.g.drawImageAt (image, 30 + 96 * i, 416);
    }

    auto makeButton = [] (const juce::String& text, juce::Colour on, int width)
    {
        auto b = std::make_unique<ui::AnimatedButton> (text);
        b->setSize (width, 26);
        b->setColour (juce::TextButton::buttonOnColourId, on);
        b->buttonStateChanged(); // first state: unlit, without a fade
        return b;
    };

    const std::pair<juce::String, juce::Colour> buttonKinds[] = { { "FREEZE", ui::ledColour }, { "AUTO-SWEEP", ui::morphColour }, { "Deep Space", ui::textColour } };
    int bx = 340;
    for (const auto& [text, colour] : buttonKinds)
    {
        for (int state = 0; state < 3; ++state)
        {
            auto b = makeButton (text, colour, text == "AUTO-SWEEP" ? 110 : 90);
            if (state > 0)
            {
                b->setToggleState (true, juce::dontSendNotification);
                // Two frames give the mid-fade key and ten give the fully lit one, matching the
                // ten-frame fade.
                stepFrames (*b, state == 1 ? 2 : 10);
            }
            sheet.placeLitButton (*b, bx, 400 + 36 * state);
        }
        // The wider AUTO-SWEEP column takes 150 pixels; the others take 130.
        bx += text == "AUTO-SWEEP" ? 150 : 130;
    }

    // Rest selectors.
    sheet.plate ({ 10, 520, 980, 110 }, "REST SELECTORS: A (ENABLED AND DISABLED, 1/2 RESTING), B (1 RESTING WHILE SWITCHED OFF)");
    for (int j = 0; j < 6; ++j)
    {
        // Rests 0, 2 and 3 are on for A; rests 3, 4 and 5 are on for B.
        setPlainValue (*processor, "aRest" + juce::String (j), j == 0 || j == 2 || j == 3 ? 1.0f : 0.0f);
        setPlainValue (*processor, "bRest" + juce::String (j), j >= 3 ? 1.0f : 0.0f);
    }
    ui::RestSelector restsA (*processor, 'a', 0, ui::accentColourA);
    ui::RestSelector restsB (*processor, 'b', 1, ui::accentColourB);
    restsA.setSize (267, 26);
    restsB.setSize (267, 26);
    // The rest index and scale are read when each selector paints, so they are set just before
    // each placement.
    processor->currentRest = 2;
    processor->currentRestScale = 0;
    sheet.place (restsA, 30, 550);
    processor->currentRest = 1;
    processor->currentRestScale = 1;
    sheet.place (restsB, 330, 550);
    sheet.place (restsA, 30, 588); // the same rest belongs to B: A shows no green
    sheet.caption ("A WHILE B RESTS", 330, 594);

    // Morph bars.
    sheet.plate ({ 10, 640, 980, 190 }, "MORPH BAR: 0, 37.5 AND 100 %; SWEEPING AT 62.5 %");
    ui::MorphBar bar (*processor);
    bar.setSize (298, 44);
    const float positions[] = { 0.0f, 37.5f, 100.0f };
    for (int i = 0; i < 3; ++i)
    {
        setPlainValue (*processor, "morphPos", positions[i]);
        // The three positions go to (30, 670), (360, 670) and (30, 740).
        sheet.place (bar, 30 + (i % 2) * 330, 670 + (i / 2) * 70);
    }
    setPlainValue (*processor, "autoSweep", 1.0f);
    // With auto-sweep on, the bar is drawn at this display position rather than at morphPos.
    processor->morphDisplay = 62.5;
    sheet.place (bar, 360, 740);

    const juce::File folder (ORVO_GALLERY_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("ui-controls.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet.image, out));
    }
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (file).getBounds(), sheet.image.getBounds());
}
