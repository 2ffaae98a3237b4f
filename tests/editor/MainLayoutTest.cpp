/*
 * Checks editor::computeMainLayout against hand-worked rectangles. It takes a window width and
 * height, a standalone flag and a preset count, and returns one struct with every section and
 * control bound. The tests cover three fixed window sizes, the exact placement at the default
 * standalone size, how extra height is split above the default, the clamping of small views to a
 * floor size, the curve selector's height threshold, and the preset grid's wrapping.
 * editor::valueLabelBounds is checked against knob rectangles from the same layout.
 */
#include "editor/MainLayout.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;

namespace
{
// Expected results for one window size; pitch, gap and knob are not rectangles in the layout but
// feed the row and selector formulas checked below.
struct WorkedSize
{
    int width, height;
    bool standalone;
    Rect scaleA, scaleB, timing, morph, output;
    int pitch, gap, knob;
};

// The worked sizes: the two default windows and the standalone minimum.
const WorkedSize workedSizes[] = {
    { 920, 738, true, { 10, 148, 445, 264 }, { 465, 148, 445, 264 }, { 10, 422, 283, 308 }, { 303, 422, 322, 308 }, { 635, 422, 275, 308 }, 98, 22, 62 },
    { 920, 758, false, { 10, 148, 445, 272 }, { 465, 148, 445, 272 }, { 10, 430, 283, 300 }, { 303, 430, 322, 300 }, { 635, 430, 275, 300 }, 98, 22, 62 },
    { 736, 692, true, { 10, 148, 353, 264 }, { 373, 148, 353, 264 }, { 10, 422, 224, 262 }, { 244, 422, 255, 262 }, { 509, 422, 217, 262 }, 86, 8, 50 },
};
} // namespace

TEST (MainLayout, WorkedSizesGiveTheirSectionsAndTimingGrid)
{
    for (const auto& w : workedSizes)
    {
        SCOPED_TRACE (juce::String (w.width) + " x " + juce::String (w.height));
        const auto l = editor::computeMainLayout (w.width, w.height, w.standalone, 10);

        // The presets strip is the same at every size: 10 in from each side, at y 64, 76 high.
        EXPECT_EQ (l.presetsArea, Rect (10, 64, w.width - 20, 76));
        EXPECT_EQ (l.scaleSectionA, w.scaleA);
        EXPECT_EQ (l.scaleSectionB, w.scaleB);
        EXPECT_EQ (l.timingArea, w.timing);
        EXPECT_EQ (l.morphArea, w.morph);
        EXPECT_EQ (l.outputArea, w.output);

        EXPECT_EQ (l.intervalRowY, w.timing.getY() + 52);
        // For the default standalone window, 422 + 22 + 98 + 70 = 612; at the standalone minimum,
        // 422 + 8 + 86 + 70 = 586.
        EXPECT_EQ (l.lengthRowY, w.timing.getY() + w.gap + w.pitch + 70);
        // The mode selectors take the row pitch as their height, capped at 96, so 98 gives 96 and
        // 86 stays 86.
        EXPECT_EQ (l.intervalModeSelector, Rect (22, l.intervalRowY, 122, std::min (w.pitch, 96)));
        EXPECT_EQ (l.lengthModeSelector, Rect (22, l.lengthRowY, 122, std::min (w.pitch, 96)));
        EXPECT_EQ (l.intervalKnob.getWidth(), w.knob);
        // The length knob copies the interval knob's x and size and sits 2 below its row, as the
        // interval knob sits at 474 + 2 = 476 in the default window.
        EXPECT_EQ (l.lengthKnob, l.intervalKnob.withY (l.lengthRowY + 2));

        // The bottom row is exactly 262 high at the minimum heights: no room for the curve keys.
        EXPECT_EQ (l.curveSelectorVisible, w.timing.getHeight() >= 296);
    }
}

TEST (MainLayout, DefaultStandaloneWindowPlacesEveryControl)
{
    const auto l = editor::computeMainLayout (920, 738, true, 10);

    EXPECT_EQ (l.freezeButton, Rect (368, 16, 80, 26));
    EXPECT_EQ (l.transportButton, Rect (508, 16, 76, 26));
    EXPECT_EQ (l.tempoSlider, Rect (680, 14, 108, 30));
    EXPECT_EQ (l.panicButton, Rect (800, 16, 72, 26));
    EXPECT_EQ (l.menuButton, Rect (882, 16, 28, 26));

    EXPECT_EQ (l.scaleA.keyboard, Rect (22, 178, 421, 98));
    EXPECT_EQ (l.scaleA.rests, Rect (66, 286, 267, 26));
    EXPECT_EQ (l.scaleA.root, Rect (385, 286, 58, 26));
    // q = 105: knobs of 58 centred in their quarter.
    EXPECT_EQ (l.scaleA.knobs[0], Rect (45, 324, 58, 58));
    EXPECT_EQ (l.scaleA.knobs[3], Rect (360, 324, 58, 58));
    EXPECT_EQ (l.scaleB.knobs[0], Rect (500, 324, 58, 58));

    EXPECT_EQ (l.intervalKnob, Rect (181, 476, 62, 62));
    EXPECT_EQ (l.morphBar, Rect (315, 452, 298, 44));
    EXPECT_EQ (l.autoSweepButton, Rect (315, 500, 298, 28));
    EXPECT_EQ (l.sweepDurationModeSelector, Rect (315, 544, 178, 26));
    EXPECT_EQ (l.sweepKnob, Rect (528, 534, 50, 50));
    EXPECT_EQ (l.morphModeSelector, Rect (315, 634, 298, 26));
    EXPECT_EQ (l.curveSelector, Rect (315, 678, 298, 26));
    EXPECT_EQ (l.outputPanel, Rect (647, 456, 251, 262));
    EXPECT_EQ (l.routingHelpLink, Rect (12, 716, 240, 18));

    // The value label is 68 wide, centred on the knob and 18 high. Its top is the knob's bottom
    // plus the second argument: knob (45, 324, 58, 58) gives centre 74, x 74 - 34 = 40, y 382 + 10
    // = 392.
    EXPECT_EQ (editor::valueLabelBounds (l.scaleA.knobs[0], 10), Rect (40, 392, 68, 18));
    EXPECT_EQ (editor::valueLabelBounds (l.intervalKnob, 16), Rect (178, 554, 68, 18));
}

TEST (MainLayout, HeightAboveTheDefaultIsSharedBetweenScalesAndBottomRow)
{
    struct Case
    {
        int height, scaleHeight, rowY, rowHeight;
    };

    // Standalone: extra = (2H - 1476) / 5, truncated.
    const Case cases[] = {
        { 700, 264, 422, 270 },
        { 738, 264, 422, 308 },
        { 739, 264, 422, 309 },
        { 741, 265, 423, 310 },
        { 1000, 368, 526, 466 },
        { 1476, 559, 717, 751 },
    };

    // Tracing H = 1000: extra = (2000 - 1476) / 5 = 104, so the scales grow from 264 to 368 and
    // the row moves from 422 to 526. The row takes the remaining 262 - 104 = 158, giving 308 + 158
    // = 466. Below 738 the scales stay at 264 and only the row shrinks, to 270 at 700.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        const auto l = editor::computeMainLayout (920, c.height, true, 10);
        EXPECT_EQ (l.scaleSectionA.getHeight(), c.scaleHeight);
        EXPECT_EQ (l.scaleSectionB.getHeight(), c.scaleHeight);
        EXPECT_EQ (l.timingArea.getY(), c.rowY);
        EXPECT_EQ (l.timingArea.getHeight(), c.rowHeight);
        EXPECT_EQ (l.outputArea.getBottom(), c.height - 8);
    }
}

TEST (MainLayout, SmallViewsAreLaidOutAsTheFloorSize)
{
    const auto floor = editor::computeMainLayout (736, 590, false, 10);

    // The sizes below and at 736 x 590 must give the same rectangles as the floor itself.
    for (const auto& [w, h] : { std::pair { 400, 300 }, { 735, 589 }, { 736, 590 } })
    {
        const auto l = editor::computeMainLayout (w, h, false, 10);
        EXPECT_EQ (l.scaleSectionB, floor.scaleSectionB);
        EXPECT_EQ (l.outputArea, floor.outputArea);
        EXPECT_EQ (l.menuButton, floor.menuButton);
        EXPECT_EQ (l.routingHelpLink, floor.routingHelpLink);
    }

    // The bottom row keeps 262 even though the view leaves it less.
    EXPECT_EQ (floor.timingArea.getHeight(), 262);
    EXPECT_GT (floor.timingArea.getBottom(), 590);
    EXPECT_FALSE (floor.curveSelectorVisible);
}

TEST (MainLayout, CurveSelectorNeedsABottomRowOf296)
{
    // Standalone bottom row = H - 430 up to the default height.
    EXPECT_FALSE (editor::computeMainLayout (920, 725, true, 10).curveSelectorVisible);
    // 726 - 430 = 296 is the first height that meets the threshold; 725 leaves 295.
    EXPECT_TRUE (editor::computeMainLayout (920, 726, true, 10).curveSelectorVisible);
    // The plug-in's larger bottom margin: 758 leaves 300, its minimum 712 leaves 262.
    EXPECT_TRUE (editor::computeMainLayout (920, 758, false, 10).curveSelectorVisible);
    EXPECT_FALSE (editor::computeMainLayout (920, 712, false, 10).curveSelectorVisible);
}

TEST (MainLayout, PresetGridWrapsEveryFiveBesideSaveAndLoad)
{
    const auto l = editor::computeMainLayout (920, 738, true, 12);
    ASSERT_EQ (l.presetButtons.size(), 12u);

    // bw = (900 - 214) / 5 = 137, 8 apart.
    EXPECT_EQ (l.presetButtons[0], Rect (100, 74, 137, 26));
    EXPECT_EQ (l.presetButtons[4], Rect (100 + 4 * 145, 74, 137, 26));
    // The sixth button wraps to the second row, 30 lower, level with Load.
    EXPECT_EQ (l.presetButtons[5], Rect (100, 104, 137, 26));
    // Index 11 falls in the third row (y 134) and the second column, so x = 100 + 145 = 245.
    EXPECT_EQ (l.presetButtons[11], Rect (245, 134, 137, 26));

    EXPECT_EQ (l.saveButton, Rect (832, 74, 54, 26));
    EXPECT_EQ (l.loadButton, Rect (832, 104, 54, 26));
    EXPECT_EQ (l.presetButtons[5].getY(), l.loadButton.getY());
    // The last column ends before Save.
    EXPECT_LT (l.presetButtons[4].getRight(), l.saveButton.getX());

    // A preset count of zero gives an empty grid.
    EXPECT_TRUE (editor::computeMainLayout (920, 738, true, 0).presetButtons.empty());
}
