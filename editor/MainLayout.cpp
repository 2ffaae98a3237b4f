/*
 * Turns a view size into integer rectangles for every control of the main view. The size is first
 * raised to at least 736 x 590. It is then split into the header, the presets row, two
 * side-by-side scale sections and a bottom row of timing, morph and output sections. Each
 * section's own controls are then placed relative to that section's rectangle. Every division
 * truncates, so widths can differ by a pixel from the exact fractions.
 */
#include "editor/MainLayout.h"

namespace editor
{
ScaleSectionLayout layoutScaleSection (juce::Rectangle<int> s)
{
    ScaleSectionLayout l;
    // The keyboard fills the section inside 12 px side margins, starting 30 px down, and leaves
    // the lowest 166 px for the rests and root row and the knob row.
    l.keyboard = { s.getX() + 12, s.getY() + 30, s.getWidth() - 24, s.getHeight() - 166 };
    l.rests = { s.getX() + 56, s.getBottom() - 126, s.getWidth() - 178, 26 };
    l.root = { s.getRight() - 70, s.getBottom() - 126, 58, 26 };

    // The four knobs get equal columns q across the inner width. Each knob is 58 px, or q - 8 when
    // q is under 66, and is centred in its column. At the minimum width a section is 353 px wide,
    // so q = 82, the knobs are 58 px and x0 = section x + 24.
    const auto q = (s.getWidth() - 24) / 4;
    const auto size = q < 66 ? q - 8 : 58;
    const auto x0 = s.getX() + 12 + (q - size) / 2;

    for (int k = 0; k < 4; ++k)
        l.knobs[(size_t) k] = { x0 + k * q, s.getBottom() - 88, size, size };

    return l;
}
MainLayout computeMainLayout (int viewWidth, int viewHeight, bool isStandalone, int numPresets)
{
    MainLayout l;

    const auto W = juce::jmax (viewWidth, 736);
    const auto H = juce::jmax (viewHeight, 590);
    const auto bottomMargin = isStandalone ? 8 : 28;

    l.presetsArea = { 10, 64, W - 20, 76 };

    // 40 % of the height above 738 goes to the scale sections, the rest to the bottom row.
    const auto half = (W - 30) / 2;
    // An example: at H = 838, extra = (1676 - 1476) / 5 = 40, which is 40 % of the 100 px above
    // 738.
    const auto extra = H > 738 ? (2 * H - 1476) / 5 : 0;
    l.scaleSectionA = { 10, 148, half, extra + 264 };
    l.scaleSectionB = { half + 20, 148, W - half - 30, extra + 264 };

    // 422 is the 148 px top of the scale sections plus their base height of 264 plus a 10 px gap.
    const auto rowY = extra + 422;
    // The bottom row is never shorter than 262 px. At the minimum height this gives rowH = 262
    // rather than 590 - 422 - 28.
    const auto rowH = juce::jmax (H - rowY - bottomMargin, 262);
    // The timing section gets 29/90 of W - 40, the morph section 33/90, and the output section the
    // remainder. At W = 736 these are 224, 255 and 217 px, with 10 px gaps between them.
    const auto timingW = (29 * W - 1160) / 90;
    const auto morphW = (33 * W - 1320) / 90;
    l.timingArea = { 10, rowY, timingW, rowH };
    l.morphArea = { timingW + 20, rowY, morphW, rowH };
    l.outputArea = { timingW + morphW + 30, rowY, W - 40 - morphW - timingW, rowH };

    // Every header control is anchored to the right edge, so widening the view moves them right
    // and leaves room at the left for the logo.
    l.freezeButton = { W - 552, 16, 80, 26 };
    l.menuButton = { W - 38, 16, 28, 26 };
    l.panicButton = { W - 120, 16, 72, 26 };
    l.tempoSlider = { W - 240, 14, 108, 30 };
    l.tempoSourceSelector = { W - 410, 16, 140, 26 };
    l.transportButton = { W - 412, 16, 76, 26 };

    l.scaleA = layoutScaleSection (l.scaleSectionA);
    l.scaleB = layoutScaleSection (l.scaleSectionB);

    const auto& t = l.timingArea;
    // The row pitch follows the timing height but is held between 86 and 98. At rowH = 262 the
    // formula gives (262 - 104) / 2 = 79, which is raised to 86. The gap then becomes 262 - 172 -
    // 82 = 8, and the knob size becomes 50.
    const auto pitch = juce::jlimit (86, 98, (t.getHeight() - 104) / 2);
    const auto gap = juce::jlimit (8, 22, t.getHeight() - 2 * pitch - 82);
    const auto selectorHeight = juce::jmin (pitch, 96);
    const auto knobSize = juce::jmin (pitch - 36, 62);
    // Each knob is centred in the space to the right of the 122 px mode selector column, which
    // starts at x + 12.
    const auto knobX = t.getX() + 134 + (t.getWidth() - knobSize - 146) / 2;
    l.intervalRowY = t.getY() + 52;
    l.lengthRowY = t.getY() + gap + pitch + 70;
    l.intervalModeSelector = { t.getX() + 12, l.intervalRowY, 122, selectorHeight };
    l.lengthModeSelector = { t.getX() + 12, l.lengthRowY, 122, selectorHeight };
    l.intervalKnob = { knobX, l.intervalRowY + 2, knobSize, knobSize };
    l.lengthKnob = { knobX, l.lengthRowY + 2, knobSize, knobSize };

    const auto& m = l.morphArea;
    l.morphBar = { m.getX() + 12, m.getY() + 30, m.getWidth() - 24, 44 };
    l.autoSweepButton = { m.getX() + 12, m.getY() + 78, m.getWidth() - 24, 28 };
    l.sweepDurationModeSelector = { m.getX() + 12, m.getY() + 122, m.getWidth() - 144, 26 };
    l.sweepKnob = { m.getRight() - 97, m.getY() + 112, 50, 50 };
    l.morphModeSelector = { m.getX() + 12, m.getY() + 212, m.getWidth() - 24, 26 };
    l.curveSelector = { m.getX() + 12, m.getY() + 256, m.getWidth() - 24, 26 };
    // The curve selector is placed but hidden unless the bottom row is at least 296 px tall.
    l.curveSelectorVisible = rowH >= 296;

    const auto& o = l.outputArea;
    l.outputPanel = { o.getX() + 12, o.getY() + 34, o.getWidth() - 24, o.getHeight() - 46 };

    const auto& p = l.presetsArea;
    // Preset buttons go five to a row, each 26 px high with 8 px between columns and 30 px between
    // rows. Their width shares the presets width less 214 px, which leaves room for the caption at
    // the left and the save and load column at the right. At W = 736, bw = (716 - 214) / 5 = 100.
    // Button i sits at column i % 5 and row i / 5.
    const auto bw = (p.getWidth() - 214) / 5;
    for (int i = 0; i < numPresets; ++i)
        l.presetButtons.push_back ({ p.getX() + 90 + (i % 5) * (bw + 8), p.getY() + 10 + (i / 5) * 30, bw, 26 });

    l.saveButton = { p.getRight() - 78, p.getY() + 10, 54, 26 };
    l.loadButton = { p.getRight() - 78, p.getY() + 40, 54, 26 };

    // The link uses the clamped H, so in a view shorter than 590 it lies below the visible area.
    l.routingHelpLink = { 12, H - 22, 240, 18 };
    return l;
}

juce::Rectangle<int> valueLabelBounds (juce::Rectangle<int> knob, int yOffset)
{
    return { knob.getX() + knob.getWidth() / 2 - 34, knob.getBottom() + yOffset, 68, 18 };
}
} // namespace editor
