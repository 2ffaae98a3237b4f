/*
 * Tests the four-key curve picker bound to the "morphCurve" choice parameter. A click picks a key
 * by x alone and reaches the host as one begin, value and end gesture. The highlight starts lit on
 * the current choice and fades over timer frames to a change from the host. The static shape
 * function follows four easing formulas. Painting draws each curve on its key and glows only for
 * bright accents, and the tooltip names the curve under the mouse. Each check builds a fresh
 * processor and selector through CurveFixture.
 */
#include "ui/CurveSelector.h"
#include "tests/ui/ControlTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
struct CurveFixture
{
    // The parameter is set before the selector is built, so the selector reads startIndex when it
    // is constructed; the lit-at-start test depends on this order.
    explicit CurveFixture (int startIndex, juce::Colour accent = ui::morphColour) :
        processor (uitest::makeControlProcessor())
    {
        setPlainValue (*processor, "morphCurve", (float) startIndex);
        selector = std::make_unique<ui::CurveSelector> (*processor->parameters.getParameter ("morphCurve"), accent);
        selector->setSize (298, 26); // the morph section's width at 920 x 738
    }

    std::unique_ptr<OrvoAudioProcessor> processor;
    std::unique_ptr<ui::CurveSelector> selector;
};
} // namespace

TEST (CurveSelector, ClickChoosesTheQuarterUnderTheMouseAsOneGesture)
{
    struct Case
    {
        juce::Point<float> at;
        int expected;
    };
    // Quarters are 74.5 wide; y plays no part.
    const Case cases[] = {
        { { 0.0f, 13.0f }, 0 },
        { { 74.4f, 1.0f }, 0 },
        { { 74.5f, 25.0f }, 1 },
        { { 160.0f, 40.0f }, 2 },
        { { 223.5f, 13.0f }, 3 },
        { { 297.9f, 13.0f }, 3 },
        { { 350.0f, 13.0f }, 3 },
        { { -4.0f, 13.0f }, 0 },
    };

    // The cases cover the 74.4 and 74.5 edge between keys 0 and 1 (298 / 4 = 74.5). They also show
    // that x past the right edge (350) gives key 3 and negative x gives key 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        // Starting at (expected + 2) % 4 always differs from the expected key, for example
        // expected 1 starts on 3. Each click therefore changes the value and must record a full
        // gesture.
        CurveFixture f ((c.expected + 2) % 4);
        uitest::HostRecorder host (*f.processor);
        uitest::click (*f.selector, c.at);

        EXPECT_EQ (uitest::choiceIndex (*f.processor, "morphCurve"), c.expected);
        // Exactly one value event sits between begin and end: a click sends no intermediate
        // values.
        EXPECT_EQ (host.events.joinIntoString (", "), "begin morphCurve, morphCurve " + juce::String (c.expected) + ", end morphCurve");
    }

    // 290 / 74.5 is about 3.9, inside key 3, which is already chosen. Clicking the current key
    // sends the host nothing at all.
    CurveFixture same (3);
    uitest::HostRecorder host (*same.processor);
    uitest::click (*same.selector, { 290.0f, 13.0f });
    EXPECT_TRUE (host.events.isEmpty());
}

TEST (CurveSelector, StartsLitOnTheCurrentCurveAndFadesToAChangeFromTheHost)
{
    CurveFixture f (2);
    EXPECT_EQ (f.selector->getHighlightLevel (2), 1.0f);
    // One tick with nothing left to fade stops the timer, so an idle selector does not keep
    // animating.
    f.selector->animator.timerCallback();
    EXPECT_FALSE (f.selector->animator.isTimerRunning());

    setPlainValue (*f.processor, "morphCurve", 0.0f);
    EXPECT_EQ (f.selector->getSelectedIndex(), 0);
    int frames = 0;
    // The cap of 20 frames makes a timer that never stops fail the count check instead of looping
    // forever.
    while (f.selector->animator.isTimerRunning() && frames < 20)
    {
        f.selector->animator.timerCallback();
        ++frames;
        if (frames == 1)
        {
            // The new key is already at 0.4 after the first frame. The whole fade then takes ten
            // frames and ends with the new key fully lit and the old key dark.
            EXPECT_NEAR (f.selector->getHighlightLevel (0), 0.4f, 1e-6f);
        }
    }
    EXPECT_EQ (frames, 10);
    EXPECT_EQ (f.selector->getHighlightLevel (0), 1.0f);
    EXPECT_EQ (f.selector->getHighlightLevel (2), 0.0f);
}

TEST (CurveSelector, ShapesFollowTheSweepsCurves)
{
    using ui::CurveSelector;
    // At t = 0.5 the shapes give 0.5, 0.25, 0.5 and 0.75. Index 7 lies outside 0 to 3 and falls
    // back to the linear shape.
    for (const float t : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        EXPECT_FLOAT_EQ (CurveSelector::shapeCurve (0, t), t);
        EXPECT_FLOAT_EQ (CurveSelector::shapeCurve (1, t), t * t);
        EXPECT_FLOAT_EQ (CurveSelector::shapeCurve (2, t), t * t * (3.0f - 2.0f * t));
        EXPECT_FLOAT_EQ (CurveSelector::shapeCurve (3, t), 1.0f - (1.0f - t) * (1.0f - t));
        EXPECT_FLOAT_EQ (CurveSelector::shapeCurve (7, t), t);
    }
}

// Each key carries its own curve: at the middle of its box the exponential curve runs low (y 15)
// and the logarithmic one high (y 11); the lit key glows only with a bright accent.
TEST (CurveSelector, DrawsEachCurveOnItsKeyAndGlowsOnlyForBrightAccents)
{
    // With this look and feel as the default for the scope, the snapshot paints with it.
    ui::HardwareLookAndFeel lf;
    uitest::ScopedDefaultLookAndFeel scoped (lf);

    CurveFixture amber (1);
    const auto image = uitest::snapshot (*amber.selector);

    // Key centres: 37.25, 111.75, 186.25, 260.75; curve box 34 wide, 8 high (y 9 .. 17).
    const auto expCentre = 111, logCentre = 260;
    // Reads the brightness of one pixel of the amber snapshot.
    auto stroke = [&image] (int x, int y)
    { return uitest::brightness (image.getPixelAt (x, y)); };

    // Over a box from y 9 to 17 (height 8), the log curve at mid-key has value 0.75 and sits at 17
    // - 0.75 * 8 = 11. The exponential curve has value 0.25 and sits at 17 - 0.25 * 8 = 15.
    EXPECT_GT (stroke (logCentre, 11), 120.0f);
    EXPECT_LT (stroke (logCentre, 15), 60.0f);
    // On the lit amber key the exponential curve is dark on light.
    EXPECT_LT (stroke (expCentre, 15), 60.0f);
    // Above the dark stroke, the lit amber face itself is bright.
    EXPECT_GT (stroke (expCentre, 10), 120.0f);

    // The same key is lit, but with a dark grey accent that should give no glow.
    CurveFixture grey (1, juce::Colour (0xff3d4048));
    const auto dull = uitest::snapshot (*grey.selector);

    // The plate just above the lit key and in the gap left of it; the grey key leaves it plain.
    for (const auto& at : { juce::Point<int> (111, 1), juce::Point<int> (76, 13) })
    {
        // A red channel above 0x50 shows the amber glow spreading onto the plate. With the grey
        // accent the same pixel stays exactly the control colour.
        EXPECT_GT (image.getPixelAt (at.x, at.y).getRed(), 0x50);
        EXPECT_EQ (dull.getPixelAt (at.x, at.y), ui::controlColour);
    }
}

TEST (CurveSelector, TooltipDescribesTheCurveUnderTheMouse)
{
    // The tooltip depends on x alone: 100 falls in key 1, 170 in key 2 (170 / 74.5 is about 2.3),
    // and 297 in key 3.
    CurveFixture f (0);
    EXPECT_EQ (f.selector->getTooltipAt ({ 100.0f, 10.0f }), "Exponential - starts slow, ends fast");
    EXPECT_EQ (f.selector->getTooltipAt ({ 297.0f, 10.0f }), "Logarithmic - starts fast, ends slow");
    EXPECT_EQ (f.selector->getTooltipAt ({ 0.0f, 10.0f }), "Linear - steady pace");
    EXPECT_EQ (f.selector->getTooltipAt ({ 170.0f, 10.0f }), "S-Curve - eases in and out");
}
