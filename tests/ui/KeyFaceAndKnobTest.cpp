/*
 * Checks the two painting helpers, ui::drawButtonFace and ui::drawKnob, by rendering them onto
 * small canvases and reading pixels back or recording the fills they issue. The button face
 * returns the colour it chose for the label, and the tests compare that return value directly. For
 * the knob, a RecordingRenderer captures each path fill with its colour and bounds, so stroke
 * widths can be measured from the geometry rather than from antialiased pixels.
 */
#include "ui/KeyFaceAndKnob.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

using uitest::render;

TEST (ButtonFace, LabelColourFollowsTheLightAndTheAccentsBrightness)
{
    // unlit and hovered are the label colours while the light is below its threshold. Once lit,
    // the label is darkText on bright accents and paleText on accentColourA.
    const juce::Colour unlit (0xffc0c4d0), hovered (0xffe8eaf1), darkText (0xff07120d), paleText (0xffd6d9e4);

    struct Case
    {
        float lit;
        juce::Colour accent;
        bool highlighted;
        juce::Colour expected;
    };

    // 0.004 still counts as unlit, and 7.0 behaves like 1.0. The last case shows that the label
    // blends linearly with the light: at 0.5 it sits halfway between the hovered colour and
    // darkText.
    const Case cases[] = {
        { 0.0f, ui::ledColour, false, unlit },
        { 0.004f, ui::ledColour, false, unlit },
        { 0.004f, ui::ledColour, true, hovered },
        { 1.0f, ui::ledColour, false, darkText },
        { 1.0f, ui::playColour, false, darkText },
        { 1.0f, ui::morphColour, false, darkText },
        { 1.0f, ui::textColour, false, darkText },
        { 1.0f, ui::accentColourB, false, darkText },
        { 1.0f, ui::accentColourA, false, paleText }, // the one dark accent
        { 1.0f, ui::accentColourA, true, paleText },
        { 7.0f, ui::accentColourA, false, paleText }, // clamped
        { 0.5f, ui::ledColour, true, hovered.interpolatedWith (darkText, 0.5f) },
    };

    // Each case gets a fresh canvas so nothing drawn earlier can influence it; only the returned
    // colour is compared.
    for (const auto& c : cases)
    {
        auto image = uitest::makeCanvas (80, 30);
        juce::Graphics g (image);
        EXPECT_EQ (ui::drawButtonFace (g, { 0, 0, 80, 30 }, c.lit, c.accent, c.highlighted, false), c.expected)
            << "lit " << c.lit << ", accent " << c.accent.toDisplayString (true) << ", highlighted " << c.highlighted;
    }
}

TEST (ButtonFace, LightFadesInAboveTheThreshold)
{
    // Renders an 80 x 30 face in ledColour, not highlighted and not pressed, at the given light
    // level.
    auto face = [] (float lit)
    {
        return render (80, 30, [lit] (juce::Graphics& g)
                       { ui::drawButtonFace (g, { 0, 0, 80, 30 }, lit, ui::ledColour, false, false); });
    };

    // A light at or below the threshold, and any negative light, must give pixels identical to a
    // fully dark face.
    const auto dark = face (0.0f);
    EXPECT_TRUE (uitest::sameImage (face (0.004f), dark));
    EXPECT_TRUE (uitest::sameImage (face (-3.0f), dark));

    // Pixel (40, 15) is the middle of the face. Its green channel must rise with the light,
    // because ledColour's contribution is what changes there.
    const auto half = face (0.5f).getPixelAt (40, 15), full = face (1.0f).getPixelAt (40, 15);
    EXPECT_GT (full.getGreen(), half.getGreen());
    EXPECT_GT (half.getGreen(), dark.getPixelAt (40, 15).getGreen());
    EXPECT_NEAR (full.getGreen(), ui::ledColour.getGreen(), 12); // the accent itself mid-face
}

TEST (ButtonFace, PressedKeyHasAnInvertedFaceAndNoTopHighlight)
{
    auto face = [] (float lit, bool down)
    {
        return render (80, 30, [lit, down] (juce::Graphics& g)
                       { ui::drawButtonFace (g, { 0, 0, 80, 30 }, lit, ui::ledColour, false, down); });
    };

    // On a raised key the top pixel is brighter than the bottom; pressing the key reverses that
    // gradient.
    const auto raised = face (0.0f, false), pressed = face (0.0f, true);
    EXPECT_GT (uitest::brightness (raised.getPixelAt (40, 4)), uitest::brightness (raised.getPixelAt (40, 26)));
    EXPECT_LT (uitest::brightness (pressed.getPixelAt (40, 4)), uitest::brightness (pressed.getPixelAt (40, 26)));

    // The highlight line at y = 1 shows on a raised key only.
    EXPECT_GT (uitest::brightness (raised.getPixelAt (40, 1)), uitest::brightness (raised.getPixelAt (40, 3)));
    EXPECT_LT (uitest::brightness (pressed.getPixelAt (40, 1)), uitest::brightness (pressed.getPixelAt (40, 3)));

    // A lit pressed key still has the light's sheen line.
    const auto litPressed = face (1.0f, true);
    // With the light on, the row at y = 1 is again brighter than y = 3, even though the key is
    // pressed.
    EXPECT_GT (uitest::brightness (litPressed.getPixelAt (40, 1)), uitest::brightness (litPressed.getPixelAt (40, 3)));
}

namespace
{
// Captures by value so the lambda can be run after the helper's arguments go out of scope. The
// canvas is 100 x 100 unless width and height say otherwise.
juce::Image knob (juce::Rectangle<float> rect, float value, bool bipolar, int width = 100, int height = 100)
{
    return render (width, height, [=] (juce::Graphics& g)
                   { ui::drawKnob (g, rect, value, ui::morphColour, bipolar); });
}

// Whether anything is drawn outside the bezel (radius 0.95 r): only the value arc's glow reaches there.
bool hasGlow (const juce::Image& image, juce::Point<float> centre, float bezelRadius)
{
    // Samples pixel centres (the + 0.5). The 1.5 px margin beyond the bezel keeps the bezel's own
    // antialiased edge from counting as glow. Returns at the first non-transparent pixel it finds
    // there.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) > bezelRadius + 1.5f && image.getPixelAt (x, y).getAlpha() > 0)
                return true;

    return false;
}
} // namespace

TEST (Knob, ValueArcGlowsOnlyWhenItHasLength)
{
    struct Case
    {
        float value;
        bool bipolar;
        bool glows;
    };

    // Bipolar arcs start at the top of the sweep, so value 0.5 gives no length. Doubling the 0.01
    // case's angle gives about 0.094 rad for 0.02, which is over the threshold.
    const Case cases[] = {
        { 0.0f, false, false }, // arc of no length at the start of the sweep
        { 0.01f, false, false }, // 0.047 rad, under the 0.05 threshold
        { 0.02f, false, true },
        { 1.0f, false, true },
        { 0.5f, true, false }, // bipolar centre: at the top
        { 0.0f, true, true }, // bipolar, from the top back to the start
        { 1.0f, true, true },
    };

    // The rect 25, 25, 50, 50 gives centre (50, 50) and radius 25, so the bezel radius is 0.95 ×
    // 25 = 23.75.
    for (const auto& c : cases)
        EXPECT_EQ (hasGlow (knob ({ 25, 25, 50, 50 }, c.value, c.bipolar), { 50, 50 }, 23.75f), c.glows)
            << "value " << c.value << ", bipolar " << c.bipolar;
}

TEST (Knob, ValueIsClampedAndTheKnobIsACircleCentredInItsRect)
{
    const juce::Rectangle<float> square (25, 25, 50, 50);
    // Values outside 0..1 must draw exactly like the nearest end. The 0.9 case proves the
    // comparison is sensitive enough to see a small change.
    EXPECT_TRUE (uitest::sameImage (knob (square, 1.7f, false), knob (square, 1.0f, false)));
    EXPECT_TRUE (uitest::sameImage (knob (square, -0.4f, false), knob (square, 0.0f, false)));
    EXPECT_FALSE (uitest::sameImage (knob (square, 0.9f, false), knob (square, 1.0f, false)));

    // In a wide rect: the same knob as in the square of its height, centred.
    EXPECT_TRUE (uitest::sameImage (knob ({ 0, 25, 100, 50 }, 0.3f, false), knob (square, 0.3f, false)));
    // A 100 x 50 rect at y 25 leaves a 50 px square at x 25, the same as the reference square; the
    // tall rect mirrors this.
    EXPECT_TRUE (uitest::sameImage (knob ({ 25, 0, 50, 100 }, 0.7f, true), knob (square, 0.7f, true)));
}

// Small knobs keep their fine lines visible: each width has a floor.
TEST (Knob, LineWidthsScaleWithTheRadiusDownToTheirMinimums)
{
    struct Case
    {
        float radius;
        float tick, rimLight, rimShade, knurl, pointer;
    };

    // At radius 10 every width sits at its floor. At radius 100 the widths scale, for example tick
    // 2.8 and pointer 7.7.
    const Case cases[] = {
        { 10.0f, 1.0f, 1.0f, 1.5f, 0.8f, 2.2f },
        { 100.0f, 2.8f, 3.5f, 8.0f, 2.2f, 7.7f },
    };

    for (const auto& c : cases)
    {
        const auto r = c.radius;
        // Leaves a 20 px margin on every side of the knob.
        const auto size = (int) (2 * r) + 40;
        const auto cx = 20.0f + r, cy = 20.0f + r;

        auto image = uitest::makeCanvas (size, size);
        // The Graphics is scoped so that all drawing has finished before the recorded fills are
        // read.
        uitest::RecordingRenderer context (image);
        {
            juce::Graphics g (context);
            ui::drawKnob (g, { 20, 20, 2 * r, 2 * r }, 0.5f, ui::morphColour, false);
        }

        // Returns the bounds of each solid fill in exactly this colour, in drawing order.
        auto fillsIn = [&context] (juce::Colour colour)
        {
            std::vector<juce::Rectangle<float>> bounds;
            for (const auto& f : context.pathFills)
                if (f.fill.isColour() && f.fill.colour == colour)
                    bounds.push_back (f.bounds);
            return bounds;
        };

        // The tick and the knurl line at the top are upright: their width is their thickness.
        const auto ticksAndRimLight = fillsIn (juce::Colours::white.withAlpha (0.22f));
        // Of the twelve fills in this colour, index 5 is the upright tick at the top and the last
        // one is the rim light.
        ASSERT_EQ (ticksAndRimLight.size(), 12u);
        EXPECT_NEAR (ticksAndRimLight[5].getWidth(), c.tick, 1e-3) << r;

        const auto rimLight = ticksAndRimLight[11];
        // The rim light is a ring of radius 0.641r − 1, and its top edge lies half a stroke above
        // that. At r = 100 the ring sits 63.1 above the centre, so a 3.5 stroke puts its top at cy
        // − 64.85.
        EXPECT_NEAR (2.0f * (cy - (0.641f * r - 1.0f) - rimLight.getY()), c.rimLight, 1e-2) << r;

        const auto blackFills = fillsIn (juce::Colours::black.withAlpha (0.35f)); // cap shadow, then rim shade
        ASSERT_EQ (blackFills.size(), 2u);
        // The rim shade ring has radius 0.641r − 2, and its bottom edge lies half a stroke below
        // that. Twice the overshoot gives the stroke width, for example 8.0 at r = 100.
        EXPECT_NEAR (2.0f * (blackFills[1].getBottom() - cy - (0.641f * r - 2.0f)), c.rimShade, 1e-2) << r;

        const auto knurl = fillsIn (juce::Colours::white.withAlpha (0.1f));
        ASSERT_EQ (knurl.size(), 30u);
        // The first of the 30 knurl fills is the upright one at the top, so its width is its
        // thickness.
        EXPECT_NEAR (knurl[0].getWidth(), c.knurl, 1e-3) << r;

        // The pointer, the last fill, stands upright at the middle of the sweep.
        const auto pointer = context.pathFills.back();
        // At value 0.5 the pointer is upright, so its width is its thickness, it is centred on cx
        // and its tip is at 0.65r above the centre.
        EXPECT_TRUE (pointer.fill.isGradient());
        EXPECT_NEAR (pointer.bounds.getWidth(), c.pointer, 1e-2) << r;
        EXPECT_NEAR (pointer.bounds.getCentreX(), cx, 1e-2) << r;
        EXPECT_NEAR (pointer.bounds.getY(), cy - 0.65f * r, 1e-2) << r;
    }
}
