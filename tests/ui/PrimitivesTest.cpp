/*
 * Checks the drawing routines in the ui namespace one behaviour at a time: how a button's lit
 * amount is read, that each routine leaves the Graphics context as it found it, and the
 * thresholds, clamps and shapes of glows, LEDs, panels, screws and outlines. Most tests draw
 * through uitest::render into a fresh image of a given size and judge the result by single pixel
 * alphas and brightness, or by comparing whole images with sameImage and isBlank. The tests share
 * no state, so they can run in any order.
 */
#include "tests/ui/UiTestSupport.h"
#include "ui/DrawingPrimitives.h"
#include "ui/Fonts.h"
#include "ui/KeyFaceAndKnob.h"
#include "ui/KeyboardStrip.h"
#include "ui/Logo.h"
#include "ui/Palette.h"
#include "ui/Screens.h"

#include <gtest/gtest.h>

using uitest::render;

// getLitAmount takes the "litAmt" property whenever it is set, even against the toggle state, and
// falls back to 1 or 0 from the toggle state only when it is absent.
TEST (Primitives, LitAmountComesFromThePropertyOrElseTheToggleState)
{
    struct Case
    {
        bool toggled;
        juce::var litAmt;
        float expected;
    };

    // 1.7 and -0.2 come back unchanged, so the property is not clamped to 0..1 here; callers that
    // need a range must clamp it themselves.
    const Case cases[] = {
        { false, {}, 0.0f },
        { true, {}, 1.0f },
        { true, 0.3, 0.3f },
        { false, 0.7, 0.7f },
        { false, 1.7, 1.7f },
        { true, -0.2, -0.2f },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setToggleState (c.toggled, juce::dontSendNotification);
        // A void var stands for "no property", so those cases exercise the toggle-state fallback.
        if (! c.litAmt.isVoid())
            button.getProperties().set ("litAmt", c.litAmt);

        EXPECT_FLOAT_EQ (ui::getLitAmount (button), c.expected) << "toggled " << c.toggled << ", litAmt " << c.litAmt.toString();
    }
}

// Every routine must hand the context back as it found it: no clip, transform or layer left open.
TEST (Primitives, EveryRoutineClosesWhatItOpens)
{
    juce::TextButton button;
    button.setBounds (20, 20, 40, 16);
    const auto logo = render (40, 10, [] (juce::Graphics& g)
                              { g.fillAll (juce::Colours::white); });

    // Each routine is paired with a name so a failure says which one leaked state; the button and
    // logo are captured by reference and must outlive the loop below.
    const std::pair<const char*, std::function<void (juce::Graphics&)>> routines[] = {
        { "drawGlow", [] (juce::Graphics& g)
          { juce::Path p; p.addEllipse (10, 10, 30, 30); ui::drawGlow (g, p, ui::ledColour, 6); } },
        { "drawPanel main", [] (juce::Graphics& g)
          { ui::drawPanel (g, { 0, 0, 90, 90 }, 16, false); } },
        { "drawPanel section", [] (juce::Graphics& g)
          { ui::drawPanel (g, { 0, 0, 90, 90 }, 10, true); } },
        { "drawInsetWell", [] (juce::Graphics& g)
          { ui::drawInsetWell (g, { 5, 5, 60, 20 }, 4); } },
        { "drawScrew", [] (juce::Graphics& g)
          { ui::drawScrew (g, { 30, 30 }, 30, 10); } },
        { "drawLed", [] (juce::Graphics& g)
          { ui::drawLed (g, { 30, 30 }, 0.7f, ui::playColour, 10); } },
        { "drawButtonLed", [&button] (juce::Graphics& g)
          { ui::drawButtonLed (g, button, ui::ledColour, 1, 4); } },
        { "drawShadowedText", [] (juce::Graphics& g)
          { ui::drawShadowedText (g, "Text", { 5, 5, 80, 20 }, juce::Justification::centred, ui::textColour); } },
        { "drawGlowText", [] (juce::Graphics& g)
          { ui::drawGlowText (g, "C4", { 5, 5, 80, 30 }, juce::Justification::centredLeft, ui::ledColour, 7); } },
        { "drawRoundedOutline", [] (juce::Graphics& g)
          { ui::drawRoundedOutline (g, { 0, 0, 90, 50 }, ui::accentColourA, 0.9f); } },
        { "drawButtonFace", [] (juce::Graphics& g)
          { ui::drawButtonFace (g, { 5, 5, 60, 24 }, 0.6f, ui::morphColour, true, true); } },
        { "drawKnob", [] (juce::Graphics& g)
          { ui::drawKnob (g, { 10, 10, 60, 60 }, 0.3f, ui::accentColourB, true); } },
        { "drawScreen", [] (juce::Graphics& g)
          { ui::drawScreen (g, { 0, 0, 90, 54 }, ui::ledColour); } },
        { "drawScreenGlass", [] (juce::Graphics& g)
          { ui::drawScreenGlass (g, { 0, 0, 90, 54 }); } },
        { "drawLevelMeter", [] (juce::Graphics& g)
          { ui::drawLevelMeter (g, { 0, 0, 20, 90 }, 0.7f); } },
        { "drawKeyboardStrip", [] (juce::Graphics& g)
          { ui::drawKeyboardStrip (
                g, { 0, 0, 90, 38 }, [] (int n)
                { return n == 60 || n == 61 ? 0.5f : 0.0f; },
                ui::accentColourA); } },
        { "drawWhiteKey", [] (juce::Graphics& g)
          { ui::drawWhiteKey (g, { 10, 10, 12, 60 }, 0.5f, ui::ledColour); } },
        { "drawBlackKey", [] (juce::Graphics& g)
          { ui::drawBlackKey (g, { 10, 10, 8, 40 }, 0.5f, ui::ledColour); } },
        { "drawBlurredLayer", [] (juce::Graphics& g)
          { ui::drawBlurredLayer (g, render (30, 30, [] (juce::Graphics& lg)
                                             { lg.fillAll (juce::Colours::white); }),
                                  { 20, 20, 30, 30 },
                                  ui::ledColour); } },
        { "drawLogo", [&logo] (juce::Graphics& g)
          { ui::drawLogo (g, logo, { 10, 10, 60, 20 }); } },
    };

    const juce::Colour marker (0xff123456);

    for (const auto& [name, routine] : routines)
    {
        auto image = uitest::makeCanvas (100, 100);
        juce::Graphics g (image);
        // A font is set first so that the text routines draw with a known font rather than the
        // context's default.
        g.setFont (ui::makeFont (14.0f));

        routine (g);

        // Any clip a routine narrowed and never restored would show here as bounds smaller than
        // the whole image.
        EXPECT_EQ (g.getClipBounds(), image.getBounds()) << name;
        // With a transform or a layer left open this pixel would not land in the image at (97, 97).
        g.setColour (marker);
        // Drawn after the routine, the single pixel also catches an origin shift or a scale left
        // behind, since either would move it away from (97, 97).
        g.fillRect (97, 97, 1, 1);
        EXPECT_EQ (image.getPixelAt (97, 97), marker) << name;
    }
}

TEST (Primitives, GlowIsSkippedWhenItsLayerWouldBeHuge)
{
    // The layer is the bar's width plus the radius on each side plus 4 pixels: 4000 + 2 * 46 + 4 =
    // 4096, the limit, so radius 46 still draws and radius 47 already skips.
    auto glowOfWideBar = [] (int radius)
    {
        return render (200, 100, [radius] (juce::Graphics& g)
                       {
            juce::Path bar;
            // The bar overhangs the 200-pixel canvas on both sides, so the layer's width comes
            // from the path, not from the visible area.
            bar.addRectangle (-1900.0f, 40.0f, 4000.0f, 20.0f);
            ui::drawGlow (g, bar, juce::Colours::white, radius); });
    };

    EXPECT_TRUE (uitest::isBlank (glowOfWideBar (60))); // a layer 4124 pixels wide
    EXPECT_TRUE (uitest::isBlank (glowOfWideBar (47))); // 4098
    EXPECT_FALSE (uitest::isBlank (glowOfWideBar (46))); // 4096, the largest allowed
}

TEST (Primitives, GlowIsABlurredHaloCentredOnThePath)
{
    const auto image = render (400, 120, [] (juce::Graphics& g)
                               {
        juce::Path bar;
        bar.addRectangle (50.0f, 50.0f, 300.0f, 20.0f);
        ui::drawGlow (g, bar, juce::Colours::white, 9); });

    // The halo spills beyond the shape on every side, evenly.
    EXPECT_GT (image.getPixelAt (46, 60).getAlpha(), 0);
    // Pixel 46 lies 3 pixels left of the bar's left edge at 50, and pixel 353 lies 3 pixels right
    // of its right edge at 350, so equal alphas show the halo is not shifted sideways.
    EXPECT_EQ (image.getPixelAt (46, 60).getAlpha(), image.getPixelAt (353, 60).getAlpha());
    EXPECT_GT (image.getPixelAt (200, 46).getAlpha(), 0);
    // The same check vertically: row 46 is 4 above the top edge at 50 and row 73 is 3 below the
    // bottom edge at 70, counting the pixel's own row.
    EXPECT_EQ (image.getPixelAt (200, 46).getAlpha(), image.getPixelAt (200, 73).getAlpha());
    // Inside, it is the full colour; far outside, nothing.
    EXPECT_GT (image.getPixelAt (200, 60).getAlpha(), 240);
    // Column 20 is 30 pixels from the bar, far beyond the radius of 9.
    EXPECT_EQ (image.getPixelAt (20, 60).getAlpha(), 0);
}

TEST (Primitives, LedLightsOnlyAboveTheThresholdAndClampsItsLevel)
{
    auto led = [] (float level)
    {
        return render (40, 40, [level] (juce::Graphics& g)
                       { ui::drawLed (g, { 20, 20 }, level, ui::playColour, 10); });
    };

    // Levels up to at least 0.004 and any negative level draw the dark LED, 0.02 already lights
    // it, and anything above 1 draws as 1.
    const auto dark = led (0.0f);
    EXPECT_TRUE (uitest::sameImage (led (0.004f), dark));
    EXPECT_TRUE (uitest::sameImage (led (-1.0f), dark));
    EXPECT_FALSE (uitest::sameImage (led (0.02f), dark));
    EXPECT_TRUE (uitest::sameImage (led (2.0f), led (1.0f)));

    // The lit lens is green at the centre, and its halo reaches past the body.
    const auto lit = led (1.0f);
    // Two pixels below the centre the lit lens must be clearly green, its green channel more than
    // 60 above its red.
    EXPECT_GT (lit.getPixelAt (20, 22).getGreen(), lit.getPixelAt (20, 22).getRed() + 60);
    EXPECT_EQ (dark.getPixelAt (20, 12).getAlpha(), 0);
    EXPECT_GT (lit.getPixelAt (20, 12).getAlpha(), 0);
}

TEST (Primitives, ButtonLedNeedsALevelAboveOnePercent)
{
    juce::TextButton button;
    button.setBounds (40, 30, 40, 20);

    auto spill = [&button] (float level)
    {
        return render (120, 80, [&button, level] (juce::Graphics& g)
                       { ui::drawButtonLed (g, button, ui::ledColour, level, 4); });
    };

    // The cut-off is strict: exactly 0.01 stays blank while 0.0101 lights, and 3.0 clamps to the
    // same image as 1.0.
    EXPECT_TRUE (uitest::isBlank (spill (-0.5f)));
    EXPECT_TRUE (uitest::isBlank (spill (0.01f)));
    const auto lit = spill (0.0101f);
    EXPECT_FALSE (uitest::isBlank (lit));
    EXPECT_TRUE (uitest::sameImage (spill (3.0f), spill (1.0f)));

    // The light surrounds the button's place in its parent.
    const auto full = spill (1.0f);
    // The button spans x 40 to 80 in the canvas, so columns 35 and 85 sit 5 pixels outside either
    // side, still inside the spill, while column 2 is well beyond it.
    EXPECT_GT (full.getPixelAt (35, 40).getAlpha(), 0);
    EXPECT_GT (full.getPixelAt (85, 40).getAlpha(), 0);
    EXPECT_EQ (full.getPixelAt (2, 40).getAlpha(), 0);
}

TEST (Primitives, GlowTextWithoutTextDrawsNothing)
{
    const auto image = render (100, 40, [] (juce::Graphics& g)
                               {
        g.setFont (ui::makeFont (20.0f));
        // An empty string must leave the canvas blank even with a glow radius of 7, so no halo is
        // drawn for missing text.
        ui::drawGlowText (g, {}, { 0, 0, 100, 40 }, juce::Justification::centred, ui::ledColour, 7); });
    EXPECT_TRUE (uitest::isBlank (image));
}

TEST (Primitives, OversizedCornersRoundThePlateEndsFully)
{
    for (const bool isSection : { false, true })
    {
        // A corner size of 40 on a plate only 20 high is reduced so that each end becomes a half
        // circle of radius 10 centred at (10, 10) and (110, 10).
        const auto image = render (120, 20, [isSection] (juce::Graphics& g)
                                   { ui::drawPanel (g, { 0, 0, 120, 20 }, 40, isSection); });

        // (1, 1) lies about 12 from the left end's centre and so falls outside the arc, whereas
        // (3, 10) is 6.5 from it and falls inside.
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << isSection;
        EXPECT_EQ (image.getPixelAt (1, 18).getAlpha(), 0) << isSection;
        EXPECT_EQ (image.getPixelAt (3, 10).getAlpha(), 255) << isSection;
        EXPECT_EQ (image.getPixelAt (60, 10).getAlpha(), 255) << isSection;
        EXPECT_EQ (image.getPixelAt (116, 10).getAlpha(), 255) << isSection;
    }
}

TEST (Primitives, ScrewSlotTurnsClockwiseWithTheAngleInDegrees)
{
    auto screw = [] (float angle)
    {
        return render (60, 60, [angle] (juce::Graphics& g)
                       { ui::drawScrew (g, { 30, 30 }, angle, 40); });
    };

    // The slot is the darkest thing on the head: along x at 0 degrees, along y at 90, along the
    // falling diagonal at 45 (clockwise on screen, y pointing down).
    const auto flat = screw (0), upright = screw (90), diagonal = screw (45);
    // At 0 degrees the pixel 8 to the right of centre lies on the slot and must be darker than the
    // one 8 below, which lies off it; at 90 the roles swap.
    EXPECT_LT (uitest::brightness (flat.getPixelAt (38, 30)), uitest::brightness (flat.getPixelAt (30, 38)));
    EXPECT_LT (uitest::brightness (upright.getPixelAt (30, 38)), uitest::brightness (upright.getPixelAt (38, 30)));
    // At 45 degrees (36, 36) lies on the falling diagonal through the centre, while (24, 36) lies
    // on the rising one and must stay brighter.
    EXPECT_LT (uitest::brightness (diagonal.getPixelAt (36, 36)), uitest::brightness (diagonal.getPixelAt (24, 36)));
}

TEST (Primitives, RoundedOutlineGlowsInwardFromTheRoundedEdge)
{
    auto outline = [] (float level)
    {
        return render (200, 100, [level] (juce::Graphics& g)
                       { ui::drawRoundedOutline (g, { 0, 0, 200, 100 }, ui::accentColourB, level); });
    };

    // At level 0 the outline draws nothing at all.
    EXPECT_TRUE (uitest::isBlank (outline (0.0f)));

    const auto lit = outline (0.9f);
    EXPECT_GT (lit.getPixelAt (100, 3).getAlpha(), 0); // the outer ring
    EXPECT_GT (lit.getPixelAt (100, 14).getAlpha(), 0); // the inner ring
    EXPECT_EQ (lit.getPixelAt (100, 50).getAlpha(), 0); // the middle stays clear
    // The corner pixel lies outside the rounded rectangle, so its zero alpha shows that the glow
    // is clipped to the rounded shape.
    EXPECT_EQ (lit.getPixelAt (0, 0).getAlpha(), 0); // clipped to the rounded shape
}
