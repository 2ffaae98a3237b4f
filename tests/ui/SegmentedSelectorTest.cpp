/*
 * Checks FrameAnimator, a 16 ms timer that calls onFrame until it reports stillness, and the
 * easeTowards step it is driven with. It then checks SegmentedSelector, which hit-tests clicks
 * along its row or column, sends one host gesture per change, and fades its highlight between keys
 * through the animator. SelectorFixture sets the parameter to a start index before building the
 * selector on it. Timer callbacks are called by hand, so the tests step animation frames one at a
 * time without a message loop.
 */
#include "ui/SegmentedSelector.h"
#include "engine/Parameters.h"
#include "tests/ui/ControlTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
// A dull accent, used as the baseline against which the bright accent's glow is measured.
const juce::Colour grey (0xff3d4048);

struct SelectorFixture
{
    explicit SelectorFixture (const juce::String& id,
                              const juce::StringArray& labels,
                              int startIndex,
                              juce::Colour accent = ui::morphColour,
                              const juce::StringArray& tooltips = {}) :
        processor (uitest::makeControlProcessor()),
        identifier (id)
    {
        // Set before the selector exists, so the selector starts on this choice rather than
        // animating to it.
        setPlainValue (*processor, id, (float) startIndex);
        selector = std::make_unique<ui::SegmentedSelector> (*processor->parameters.getParameter (id), labels, accent, tooltips);
    }

    void settle()
    {
        // Steps frames by hand until the fade stops. The 20-frame cap ends the loop if the
        // animation never settles.
        for (int frame = 0; frame < 20 && selector->animator.isTimerRunning(); ++frame)
            selector->animator.timerCallback();
    }

    std::unique_ptr<OrvoAudioProcessor> processor;
    juce::String identifier;
    std::unique_ptr<ui::SegmentedSelector> selector;
};
} // namespace

TEST (FrameAnimator, RunsUntilTheFrameReportsStillnessAndNeverRestartsARunningClock)
{
    ui::FrameAnimator animator;
    // With no onFrame set, a callback stops the timer straight away.
    animator.timerCallback(); // no callback: stops
    EXPECT_FALSE (animator.isTimerRunning());

    int frames = 0;
    // Returns true for frames 1 and 2 and false on frame 3, which must stop the timer.
    animator.onFrame = [&frames]
    { return ++frames < 3; };
    animator.start();
    ASSERT_TRUE (animator.isTimerRunning());
    EXPECT_EQ (animator.getTimerInterval(), 16);

    animator.timerCallback();
    animator.timerCallback();
    EXPECT_TRUE (animator.isTimerRunning());
    animator.timerCallback();
    EXPECT_FALSE (animator.isTimerRunning());
    EXPECT_EQ (frames, 3);
}

TEST (FrameAnimator, EasingSettlesOnTheTenthFrame)
{
    float level = 0.0f;
    std::vector<float> seen;
    // Each step covers 40 percent of what remains: 0 to 0.4, then 0.4 + 0.6 × 0.4 = 0.64. The call
    // that returns false has already stored its value, so it is pushed after the loop, giving ten
    // values with the last exactly 1.
    while (ui::easeTowards (level, 1.0f))
        seen.push_back (level);
    seen.push_back (level);

    ASSERT_EQ (seen.size(), 10u);
    EXPECT_FLOAT_EQ (seen[0], 0.4f);
    EXPECT_FLOAT_EQ (seen[1], 0.64f);
    EXPECT_EQ (seen.back(), 1.0f);
}

// Each click is one host gesture on the parameter with the one new value; the segment under the
// mouse is the column (or row) that contains it, gaps and margins included.
TEST (SegmentedSelector, ClickChoosesTheSegmentUnderTheMouseAsOneGesture)
{
    struct Case
    {
        const char* what;
        bool vertical;
        juce::Point<float> at;
        int expected;
    };

    // Horizontal: the morph mode row, 298 x 26 (segments 99.33 wide). Vertical: the rate mode
    // column, 122 x 96 (segments 32 high).
    const Case cases[] = {
        { "first pixel column", false, { 0.0f, 13.0f }, 0 },
        { "left margin of the first face", false, { 2.0f, 13.0f }, 0 },
        { "gap, left of the boundary", false, { 99.0f, 1.0f }, 0 },
        { "gap, right of the boundary", false, { 99.5f, 25.0f }, 1 },
        { "middle key, y ignored", false, { 150.0f, 500.0f }, 1 },
        { "last pixel column", false, { 297.9f, 13.0f }, 2 },
        { "past the right end", false, { 400.0f, 13.0f }, 2 },
        { "left of the widget", false, { -5.0f, 13.0f }, 0 },
        { "vertical, top row", true, { 60.0f, 0.0f }, 0 },
        { "vertical, x ignored", true, { 500.0f, 40.0f }, 1 },
        { "vertical, last pixel row", true, { 60.0f, 95.9f }, 2 },
        { "vertical, below", true, { 60.0f, 140.0f }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starting on another key guarantees the click changes the choice, because a click on the
        // chosen key sends nothing.
        const auto start = (c.expected + 1) % 3;
        SelectorFixture f (c.vertical ? "intervalMode" : "morphMode", c.vertical ? timingModeNames : morphModeNames, start);
        if (c.vertical)
        {
            f.selector->setVertical();
            f.selector->setSize (122, 96);
        }
        else
        {
            f.selector->setSize (298, 26);
        }

        uitest::HostRecorder host (*f.processor);
        uitest::click (*f.selector, c.at);

        EXPECT_EQ (uitest::choiceIndex (*f.processor, f.identifier), c.expected);
        // ASSERT first, so the three events below are indexed only when they exist.
        ASSERT_EQ (host.events.size(), 3);
        EXPECT_EQ (host.events[0], "begin " + f.identifier);
        // The value is reported as the choice index.
        EXPECT_EQ (host.events[1], f.identifier + " " + juce::String (c.expected));
        EXPECT_EQ (host.events[2], "end " + f.identifier);
        EXPECT_EQ (f.selector->getSelectedIndex(), c.expected);
    }
}

TEST (SegmentedSelector, IgnoresAClickOnTheChosenKeyAndEveryClickWhileDisabled)
{
    SelectorFixture f ("morphMode", morphModeNames, 1);
    f.selector->setSize (298, 26);
    uitest::HostRecorder host (*f.processor);

    // x 150 lies in key 1, already chosen, so no gesture may start.
    uitest::click (*f.selector, { 150.0f, 13.0f });
    EXPECT_TRUE (host.events.isEmpty());

    // Disabled through its parent, as the editor disables whole sections.
    juce::Component parent;
    parent.addAndMakeVisible (*f.selector);
    // Disabling the parent leaves the selector itself enabled but not effectively enabled, and the
    // click must still be ignored.
    parent.setEnabled (false);
    uitest::click (*f.selector, { 10.0f, 13.0f });
    EXPECT_TRUE (host.events.isEmpty());
    EXPECT_EQ (uitest::choiceIndex (*f.processor, "morphMode"), 1);
}

TEST (SegmentedSelector, StartsFullyLitOnItsChoiceWithoutAFade)
{
    SelectorFixture f ("morphMode", morphModeNames, 2);
    EXPECT_EQ (f.selector->getSelectedIndex(), 2);
    EXPECT_EQ (f.selector->getHighlightLevel (2), 1.0f);
    EXPECT_EQ (f.selector->getHighlightLevel (0), 0.0f);

    // The timer is already running at construction, but one frame finds nothing to fade and stops
    // it, leaving the level at 1.
    ASSERT_TRUE (f.selector->animator.isTimerRunning());
    f.selector->animator.timerCallback();
    EXPECT_FALSE (f.selector->animator.isTimerRunning());
    EXPECT_EQ (f.selector->getHighlightLevel (2), 1.0f);
}

// A change from the host fades the light across in ten frames; a second change during the fade
// turns the same running animation toward the new key, from the levels reached so far.
TEST (SegmentedSelector, AutomationFadesTheLightAndRetargetsARunningFade)
{
    SelectorFixture f ("morphMode", morphModeNames, 0);
    f.settle();

    setPlainValue (*f.processor, "morphMode", 1.0f);
    EXPECT_EQ (f.selector->getSelectedIndex(), 1);
    ASSERT_TRUE (f.selector->animator.isTimerRunning());

    for (int frame = 0; frame < 3; ++frame)
        f.selector->animator.timerCallback();
    // Three frames at 40 percent leave 0.6³ = 0.216 on the old key, and 1 - 0.216 = 0.784 on the
    // new one.
    EXPECT_NEAR (f.selector->getHighlightLevel (0), 0.216f, 1e-5f);
    EXPECT_NEAR (f.selector->getHighlightLevel (1), 0.784f, 1e-5f);

    setPlainValue (*f.processor, "morphMode", 2.0f);
    EXPECT_TRUE (f.selector->animator.isTimerRunning());
    f.selector->animator.timerCallback();
    // The retarget does not reset levels: key 1 fades from its 0.784, and key 2 rises from 0 to
    // 0.4 on the first frame.
    EXPECT_NEAR (f.selector->getHighlightLevel (1), 0.784f * 0.6f, 1e-5f);
    EXPECT_NEAR (f.selector->getHighlightLevel (2), 0.4f, 1e-5f);

    for (int frame = 2; frame <= 9; ++frame)
        f.selector->animator.timerCallback();
    EXPECT_TRUE (f.selector->animator.isTimerRunning());
    f.selector->animator.timerCallback(); // the tenth frame since the retarget
    EXPECT_FALSE (f.selector->animator.isTimerRunning());
    EXPECT_EQ (f.selector->getHighlightLevel (2), 1.0f);
    EXPECT_EQ (f.selector->getHighlightLevel (1), 0.0f);
}

// The lit key shows the accent; only a bright accent throws light into the well around it.
TEST (SegmentedSelector, LightsTheChosenKeyAndGlowsOnlyForBrightAccents)
{
    ui::HardwareLookAndFeel lf;
    uitest::ScopedDefaultLookAndFeel scoped (lf);

    // Each call builds its own fixture, so the two renders differ only in accent colour.
    auto render = [] (juce::Colour accent)
    {
        SelectorFixture f ("morphMode", morphModeNames, 1, accent);
        f.selector->setSize (298, 26);
        return uitest::snapshot (*f.selector);
    };

    const auto amber = render (ui::morphColour);
    const auto dull = render (grey);

    // Key 1's face spans x 102.3 .. 195.7; probe its face at the top third (no label there).
    const auto litFace = amber.getPixelAt (110, 8);
    EXPECT_GT (litFace.getRed(), 200);
    EXPECT_GT (litFace.getRed(), litFace.getBlue() + 100);
    // Key 0 is unlit, so its face stays dark.
    const auto darkFace = amber.getPixelAt (20, 8);
    EXPECT_LT (uitest::brightness (darkFace), 70.0f);

    // The well just left of the lit face, in the gap between keys 0 and 1.
    const auto glowGap = amber.getPixelAt (100, 13), plainGap = dull.getPixelAt (100, 13);
    // The bright accent adds red light to the gap, well above the grey baseline, and that light is
    // warm rather than blue.
    EXPECT_GT (glowGap.getRed(), plainGap.getRed() + 25);
    EXPECT_GT (glowGap.getRed(), glowGap.getBlue() + 20);
    // With the dull accent the gap stays neutral, red and blue within 12 of each other.
    EXPECT_LT (std::abs (plainGap.getRed() - plainGap.getBlue()), 12);
}

TEST (SegmentedSelector, TooltipOfTheKeyUnderTheMouse)
{
    SelectorFixture plain ("intervalMode", timingModeNames, 0);
    plain.selector->setSize (298, 26);
    // With no tooltips given, every point yields an empty string.
    EXPECT_EQ (plain.selector->getTooltipAt ({ 10.0f, 10.0f }), juce::String());

    SelectorFixture tipped ("morphMode", morphModeNames, 0, ui::morphColour, { "one", "two", "three" });
    tipped.selector->setSize (298, 26);
    // x 297 falls in key 2, x 120 in key 1, and x -3 clamps to key 0.
    EXPECT_EQ (tipped.selector->getTooltipAt ({ 297.0f, 10.0f }), "three");
    EXPECT_EQ (tipped.selector->getTooltipAt ({ 120.0f, 10.0f }), "two");
    EXPECT_EQ (tipped.selector->getTooltipAt ({ -3.0f, 10.0f }), "one");
}
