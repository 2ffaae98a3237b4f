#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// Where every control of the main view goes for one view size: a fixed grid of a 60 px header,
// the presets row, two scale sections and a bottom row of timing, morph and output sections.
// Pure arithmetic on int, so that it can be checked against the worked sizes without a window.
namespace editor
{
struct ScaleSectionLayout
{
    juce::Rectangle<int> keyboard, rests, root;
    // OctMin, OctMax, VelMin, VelMax.
    std::array<juce::Rectangle<int>, 4> knobs;
};

struct MainLayout
{
    // The sections, also read by the painting and the refresh.
    juce::Rectangle<int> presetsArea, scaleSectionA, scaleSectionB, timingArea, morphArea, outputArea;
    int intervalRowY = 0, lengthRowY = 0;

    // Header.
    juce::Rectangle<int> freezeButton, menuButton, panicButton, tempoSlider, tempoSourceSelector, transportButton;

    ScaleSectionLayout scaleA, scaleB;

    // Timing: each row's sync and free knobs share one place.
    juce::Rectangle<int> intervalModeSelector, lengthModeSelector, intervalKnob, lengthKnob;

    // Scale morph: the bars and seconds knobs share one place.
    juce::Rectangle<int> morphBar, autoSweepButton, sweepDurationModeSelector, sweepKnob, morphModeSelector, curveSelector;
    bool curveSelectorVisible = false;

    juce::Rectangle<int> outputPanel;

    std::vector<juce::Rectangle<int>> presetButtons;
    juce::Rectangle<int> saveButton, loadButton;

    juce::Rectangle<int> routingHelpLink;
};

// One scale section's keyboard, rest selector, root box and range knobs.
ScaleSectionLayout layoutScaleSection (juce::Rectangle<int> section);

// The layout of a view of that size; a view smaller than 736 x 590 is laid out as if it were that.
MainLayout computeMainLayout (int viewWidth, int viewHeight, bool isStandalone, int numPresets);

// A knob's value label: 68 x 18, centred under the knob, yOffset below its bottom edge.
juce::Rectangle<int> valueLabelBounds (juce::Rectangle<int> knob, int yOffset);
} // namespace editor
