/*
 * A help panel with fixed text. helpText is joined once from a list of lines when the program
 * starts. The constructor loads an embedded logo and fills a read-only, word-wrapped editor with
 * that text, giving it a transparent background and outline. paint draws a dark vertical gradient,
 * the logo centred near the top and a thin accent rule. resized places the editor below that rule,
 * so the text shows over the painted gradient.
 */
#include "ui/AboutComponent.h"

#include "resources/UiResources.h"
#include "services/MakerSite.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace ui
{
namespace
{
    juce::String buildHelpText()
    {
        const juce::StringArray lines {
            "Orvonic Scale Vantor, version " ORVO_PRODUCT_VERSION,
            "",
            "",
            "HOW TO USE",
            "",
            "Scale Vantor generates MIDI notes / basic sounds - choose under OUTPUT",
            "(If no MIDI device is shown, make sure it's properly connected).",
            "",
            "DAW MIDI ROUTING",
            "",
            "1. Load Orvo on a MIDI track.",
            "2. Create a second MIDI track and put any instrument on it.",
            "3. Route the instrument track's MIDI input from the Orvo track",
            "Ableton Live: ",
            "set 'MIDI From' to the Orvo track and pick 'Orvo' in the chooser below it).",
            "make sure to use the VST3, since Live cannot route MIDI from AU plugins.",
            "Logic or GarageBand:",
            "use the AU with OUT set to Internal Synth.",
            "4. Arm the instrument track and press Play.",
            "Orvo follows the host transport and you should hear notes drawn from Scale A.",
            "5. From there - pick a preset or set up your own two scales, morph between them with the bar, or hit AUTO-SWEEP and let Orvo travel on its own.",
            "",
            "Hearing nothing? Check the instrument track is armed and the header dot says 'playing'.",
            "",
            "",
            "THE IDEA",
            "",
            juce::String::fromUTF8 ("ORVO was made with a particular vision in mind: to explore what happens between an "
                                    "improvising player and a machine that wanders at random, slowly leaving a diatonic scale "
                                    "behind until every one of the twelve notes is equally likely. Play along and the ground "
                                    "keeps shifting under you; the last factory preset, \"Order \xe2\x86\x92 Chaos\", takes "
                                    "that whole journey from one scale to complete dodecaphony."),
            "",
            "Every musician who plays with it will hear something different in it and find ideas of their "
            "own. We hope it becomes a useful partner for yours, wherever your music wants to go.",
            "",
            "",
            "GET IN TOUCH",
            "",
            "I'll be more than happy to hear your feedback, ideas and music made with ORVO! " + getMakerSiteUrl() + " - " + getMakerEmail(),
            "",
            "Orvo Audio. Built with JUCE. The piano is the Salamander Grand Piano V3 by Alexander Holm (CC BY 3.0); "
            "the interface font is Space Grotesk (SIL Open Font License 1.1). Check for updates from the menu in "
            "the top-right corner.",
            "",
            "",
            "Thanks for playing - Orvo Audio",
        };

        // Each entry becomes one line, and empty entries give blank lines; long entries are left
        // for the editor's word wrap to fold.
        return lines.joinIntoString ("\n");
    }
} // namespace

// Evaluated once during static initialisation, before any AboutComponent exists, so
// getMakerSiteUrl and getMakerEmail run at that time.
const juce::String helpText = buildHelpText();

AboutComponent::AboutComponent (float textSize)
{
    // If the embedded data does not decode, logo stays invalid and paint skips it.
    logo = juce::ImageCache::getFromMemory (UiResources::logo_png, UiResources::logo_pngSize);

    // The second argument turns on word wrap, so long lines fold to the editor's width instead of
    // scrolling sideways.
    textBox.setMultiLine (true, true);
    textBox.setReadOnly (true);
    textBox.setCaretVisible (false);
    textBox.setScrollbarsShown (true);

    // The text floats on the gradient, without a frame.
    textBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textBox.setColour (juce::TextEditor::textColourId, textColour);
    textBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);

    textBox.setFont (makeFont (textSize));
    // false: setting the text sends no change notification.
    textBox.setText (helpText, false);
    addAndMakeVisible (textBox);

    // Only the default size is set here; the editor gets its bounds from resized.
    setSize (820, 760);
}

AboutComponent::~AboutComponent() = default;

void AboutComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The gradient runs from a slightly brightened panel colour at the top to near-black at the
    // bottom edge.
    g.setGradientFill (juce::ColourGradient::vertical (panelColour.brighter (0.08f), 0.0f, juce::Colour (0xff0a0a0f), (float) h));
    g.fillRect (0, 0, w, h);

    // Fitted into a 124 by 48 box centred across the width at y 16, keeping its aspect ratio; at
    // width 820 the box spans x 348 to 472.
    if (logo.isValid())
        g.drawImage (logo, juce::Rectangle<int> (w / 2 - 62, 16, 124, 48).toFloat(), juce::RectanglePlacement::centred);

    // The gradient ends match the rule's ends at x 40 and w − 40, so both accents show fully at
    // half alpha.
    g.setGradientFill (juce::ColourGradient::horizontal (accentColourA.withAlpha (0.5f), 40.0f, accentColourB.withAlpha (0.5f), (float) (w - 40)));
    g.fillRect (40, 74, w - 80, 1);
}

void AboutComponent::resized()
{
    // The editor starts 22 pixels below the rule, inset 18 on each side and 10 at the bottom; at
    // 820 by 760 this gives (18, 96, 784, 654), and jmax keeps the size non-negative below 36 by
    // 106.
    textBox.setBounds (18, 96, juce::jmax (0, getWidth() - 36), juce::jmax (0, getHeight() - 106));
}
} // namespace ui
