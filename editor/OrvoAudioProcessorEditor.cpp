/*
 * Builds the plug-in window. The constructor creates each control in a child view, binds the
 * controls to parameters through attachments, fixes the size limits and starts a 66 ms timer. The
 * timer refreshes the controls from the parameters. The transport and panic buttons write straight
 * into atomics on the processor. In the standalone program, parentHierarchyChanged hooks a key
 * listener onto the top-level window so that the space key reaches keyPressed. The destructor
 * unhooks that listener.
 */
#include "editor/OrvoAudioProcessorEditor.h"

#include "engine/FactoryPresets.h"
#include "engine/Parameters.h"
#include "services/DesktopServices.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Palette.h"

namespace
{
const juce::Colour freezeLightColour { 0xff9bdcf0 };
const juce::Colour unlitKeyTextColour { 0xffc0c4d0 };
const juce::Colour litKeyTextColour { 0xff07120d };

// An undefined wrapper type counts as standalone too, so the space key, the transport key and the
// window key listener are active there.
bool isStandaloneBehaviour (const OrvoAudioProcessor& p)
{
    return p.wrapperType == juce::AudioProcessor::wrapperType_Standalone
           || p.wrapperType == juce::AudioProcessor::wrapperType_Undefined;
}

// The lookup result is dereferenced without a check, so the identifier must name an existing
// parameter.
juce::RangedAudioParameter& findParameter (OrvoAudioProcessor& p, const char* identifier)
{
    return *p.parameters.getParameter (identifier);
}
} // namespace

OrvoAudioProcessorEditor::OrvoAudioProcessorEditor (OrvoAudioProcessor& p) :
    juce::AudioProcessorEditor (p),
    processorRef (p),
    keyboardA (p, 'a', 0, ui::accentColourA),
    keyboardB (p, 'b', 1, ui::accentColourB),
    restSelectorA (p, 'a', 0, ui::accentColourA),
    restSelectorB (p, 'b', 1, ui::accentColourB),
    intervalModeSelector (findParameter (p, "intervalMode"), timingModeNames, ui::textColour, {}),
    lengthModeSelector (findParameter (p, "lengthMode"), timingModeNames, ui::textColour, {}),
    morphBar (p),
    autoSweepButton ("AUTO-SWEEP"),
    sweepDurationModeSelector (findParameter (p, "morphDurMode"), durationModeNames, ui::morphColour, {}),
    morphModeSelector (findParameter (p, "morphMode"),
                       { juce::String::fromUTF8 ("A \xe2\x86\x92 B"),
                         juce::String::fromUTF8 ("A \xe2\x86\x92 B \xe2\x86\xbb"),
                         juce::String::fromUTF8 ("A \xe2\x87\x84 B") },
                       ui::morphColour,
                       { "One-Shot: travel to B, then stay there",
                         "Loop: travel to B, jump back to A, repeat",
                         "Bounce: back and forth between A and B" }),
    curveSelector (findParameter (p, "morphCurve"), ui::morphColour),
    tempoSourceSelector (findParameter (p, "tempoSource"), tempoSourceNames, ui::textColour, {}),
    freezeButton ("FREEZE"),
    panicButton ("PANIC"),
    transportButton ("transport"),
    isStandalone (isStandaloneBehaviour (p)),
    outputPanel (p),
    saveButton ("Save"),
    loadButton ("Load")
{
    // This sets the default for the whole desktop, so every component without a look of its own
    // uses it, including menus and dialogs.
    juce::Desktop::getInstance().setDefaultLookAndFeel (&ui::getHardwareLookAndFeel());

    for (juce::Component* c : std::initializer_list<juce::Component*> { &keyboardA, &keyboardB, &restSelectorA, &restSelectorB, &intervalModeSelector, &lengthModeSelector })
        mainView.addAndMakeVisible (c);

    intervalModeSelector.setVertical();
    lengthModeSelector.setVertical();

    for (juce::Component* c : std::initializer_list<juce::Component*> { &morphBar, &sweepDurationModeSelector, &morphModeSelector, &curveSelector, &tempoSourceSelector, &outputPanel })
        mainView.addAndMakeVisible (c);

    setUpKnobs();

    // The text stays set, but menuKeyLook draws three dots in its place.
    menuButton.setButtonText (juce::CharPointer_UTF8 ("\xe2\x8b\xaf"));
    menuButton.setColour (juce::TextButton::buttonColourId, ui::controlColour);
    menuButton.setColour (juce::TextButton::textColourOffId, ui::textColour);
    menuButton.setLookAndFeel (&menuKeyLook);
    menuButton.onClick = [this]
    { showMainMenu(); };
    mainView.addAndMakeVisible (menuButton);

    // Only the standalone program takes keyboard focus, because only there does the space key
    // drive the transport. The host supplies the tempo-source choice otherwise.
    setWantsKeyboardFocus (isStandalone);
    tempoSourceSelector.setVisible (! isStandalone);

    transportButton.setClickingTogglesState (true);
    transportButton.onClick = [this]
    {
        // The 18-pixel margin repaints the panel where the button's light falls, not just the
        // button.
        mainView.repaint (transportButton.getBounds().expanded (18));
        processorRef.transportRunning.exchange (transportButton.getToggleState());
    };
    // Taken from the processor without notification, so that onClick does not fire and write the
    // same value back.
    transportButton.setToggleState (processorRef.transportRunning.load(), juce::dontSendNotification);
    // Added hidden, then shown only in the standalone program. The help link below is the reverse
    // case.
    mainView.addChildComponent (transportButton);
    transportButton.setVisible (isStandalone);

    routingHelpLink.setButtonText ("No sound? Routing Help");
    // The same address the member was built with. It is kept in full for the tooltip.
    const auto helpAddress = getTroubleshootingUrl ("scale-vantor");
    // setURL's tooltip leaves the anchor out; show the whole address.
    routingHelpLink.setTooltip (helpAddress);
    routingHelpLink.open = [] (const juce::String& address)
    { getDesktopServices().openInBrowser (address); };
    routingHelpLink.setFont (juce::Font (13.0f), false, juce::Justification::centredLeft);
    routingHelpLink.setColour (juce::HyperlinkButton::textColourId, ui::dimTextColour);
    mainView.addChildComponent (routingHelpLink);
    routingHelpLink.setVisible (! isStandalone);

    panicButton.setColour (juce::TextButton::buttonColourId, ui::controlColour);
    panicButton.setColour (juce::TextButton::textColourOffId, ui::alertColour);
    panicButton.onClick = [this]
    { processorRef.panicRequested.exchange (true); };
    mainView.addAndMakeVisible (panicButton);

    freezeButton.setClickingTogglesState (true);
    freezeButton.setColour (juce::TextButton::buttonColourId, ui::controlColour);
    freezeButton.setColour (juce::TextButton::buttonOnColourId, freezeLightColour);
    freezeButton.setColour (juce::TextButton::textColourOffId, ui::dimTextColour);
    freezeButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    mainView.addAndMakeVisible (freezeButton);
    // Made after the button is styled. From here on the button's toggle follows the "freeze"
    // parameter.
    freezeAttachment = std::make_unique<ui::SwitchAttachment> (processorRef.parameters, "freeze", freezeButton);

    autoSweepButton.setButtonText (juce::CharPointer_UTF8 ("AUTO-SWEEP \xe2\x86\x92"));
    autoSweepButton.setClickingTogglesState (true);
    autoSweepButton.setColour (juce::TextButton::buttonColourId, ui::controlColour);
    autoSweepButton.setColour (juce::TextButton::buttonOnColourId, ui::morphColour);
    autoSweepButton.setColour (juce::TextButton::textColourOffId, unlitKeyTextColour);
    autoSweepButton.setColour (juce::TextButton::textColourOnId, litKeyTextColour);
    mainView.addAndMakeVisible (autoSweepButton);
    autoSweepAttachment = std::make_unique<ui::SwitchAttachment> (processorRef.parameters, "autoSweep", autoSweepButton);
    // This runs on every state change, hover and press included, not only on toggling.
    autoSweepButton.onStateChange = [this]
    { updateSweepAccent(); };
    freezeButton.onLitChange = [this]
    { repaintAround (freezeButton); };
    autoSweepButton.onLitChange = [this]
    { repaintAround (autoSweepButton); };
    // Called once now so the accent matches the attached value before any state change.
    updateSweepAccent();

    const auto& presets = getFactoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // A preset with no name gets a blank key rather than a null string.
        auto button = std::make_unique<ui::AnimatedButton> (presets[i].name != nullptr ? juce::String::fromUTF8 (presets[i].name) : juce::String());
        auto* b = button.get();
        b->setColour (juce::TextButton::buttonColourId, ui::controlColour);
        b->setColour (juce::TextButton::buttonOnColourId, ui::textColour);
        b->onLitChange = [this, b]
        { repaintAround (*b); };
        b->setColour (juce::TextButton::textColourOffId, unlitKeyTextColour);
        b->setColour (juce::TextButton::textColourOnId, litKeyTextColour);
        // Captures the index by value, so each key selects its own preset.
        b->onClick = [this, i]
        { selectFactoryPreset ((int) i); };
        mainView.addAndMakeVisible (b);
        presetButtons.push_back (std::move (button));
    }

    for (auto* b : { &saveButton, &loadButton })
    {
        b->setColour (juce::TextButton::buttonColourId, ui::panelColour);
        b->setColour (juce::TextButton::textColourOffId, ui::dimTextColour);
        mainView.addAndMakeVisible (b);
    }

    saveButton.onClick = [this]
    { launchSavePresetChooser(); };
    loadButton.onClick = [this]
    { launchLoadPresetChooser(); };

    // The view paints every pixel of the window (its corners in the window's own colour), so the
    // framework never paints the editor behind it.
    mainView.setOpaque (true);
    addAndMakeVisible (mainView);
    // Turns caching on, which also drops any kept image and repaints the view.
    setPaintCaching (true);

    // The plug-in opens 20 pixels taller than the standalone program and has a minimum height 20
    // pixels higher.
    const auto initialHeight = isStandalone ? 738 : 758;
    const auto minimumHeight = isStandalone ? 692 : 712;
    setResizable (true, true);
    // Width runs from 736 to 1840, twice the opening 920. Height runs up to twice the opening
    // height: standalone 692 to 1476, plug-in 712 to 1516. The jmax keeps the maximum from
    // dropping below the minimum.
    setResizeLimits (736, minimumHeight, 1840, juce::jmax (minimumHeight, 2 * initialHeight));
    setSize (920, initialHeight);

    dimAnimator.onFrame = [this]
    { return animateScaleDimming(); };

    // Open already dimmed where the morph stands: no fade at opening.
    updateModeVisibility();
    // One tick computes the dimming targets where the morph stands. Copying them into the current
    // alphas then skips the fade.
    timerCallback();
    sectionAlpha[0] = sectionAlphaTarget[0];
    sectionAlpha[1] = sectionAlphaTarget[1];
    showSectionAlpha (0);
    showSectionAlpha (1);

    // About 15 ticks per second.
    startTimer (66);
}

OrvoAudioProcessorEditor::~OrvoAudioProcessorEditor()
{
    // keyWindow is a SafePointer, so a window that is already deleted reads as null and is
    // skipped.
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
}

void OrvoAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Only the corners show this colour. The opaque main view covers the rest.
    g.fillAll (editor::windowBackground);
}

void OrvoAudioProcessorEditor::resized()
{
    // The view always fills the editor, and then the controls are placed inside it.
    mainView.setBounds (0, 0, getWidth(), getHeight());
    layoutMainView();
}

bool OrvoAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Only a bare space press counts (no Shift, Ctrl or Alt). triggerClick toggles the button and
    // runs its onClick, just as a mouse click would.
    if (isStandalone && key.getKeyCode() == juce::KeyPress::spaceKey
        && ! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown()))
    {
        transportButton.triggerClick();
        return true;
    }

    // Any other key is returned unhandled, so it travels on to the parent or the window.
    return false;
}

void OrvoAudioProcessorEditor::parentHierarchyChanged()
{
    // When the editor is its own top-level component it has no outer window to listen to, so no
    // listener is added.
    auto* window = isStandalone ? getTopLevelComponent() : nullptr;
    if (window == this)
        window = nullptr;

    // If the window is unchanged, nothing is done, so the listener is never added twice.
    if (window == keyWindow.getComponent())
        return;

    // The listener is removed from the old window before it is added to the new one. Moving to
    // another window therefore leaves only one registration.
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);

    keyWindow = window;
    if (window != nullptr)
        window->addKeyListener (&windowKeys);
}

juce::RangedAudioParameter& OrvoAudioProcessorEditor::parameter (const juce::String& identifier) const
{
    // This dereference is also unchecked, so the identifier must exist.
    return *processorRef.parameters.getParameter (identifier);
}

// Holds references to the parameters' atomic values, so each id must exist. The references stay
// valid only while the processor's parameter state lives.
OrvoAudioProcessorEditor::ShownValues::ShownValues (juce::AudioProcessorValueTreeState& parameters) :
    intervalMode (*parameters.getRawParameterValue ("intervalMode")),
    lengthMode (*parameters.getRawParameterValue ("lengthMode")),
    morphDurMode (*parameters.getRawParameterValue ("morphDurMode")),
    tempoSource (*parameters.getRawParameterValue ("tempoSource")),
    autoSweep (*parameters.getRawParameterValue ("autoSweep")),
    morphPos (*parameters.getRawParameterValue ("morphPos"))
{
}

void OrvoAudioProcessorEditor::repaintAround (const juce::Component& button)
{
    mainView.repaint (button.getBounds().expanded (18));
}

void OrvoAudioProcessorEditor::setPaintCaching (bool shouldCache)
{
    // Only images whose pixels are exactly those of drawing afresh are kept: the opaque panel and
    // the lights' blurred outlines. The controls draw themselves at each paint; kept as
    // transparent images, their edges would come out a few levels off when composited.
    viewCache.enabled = shouldCache;
    // Dropping the kept images means switching modes never shows a stale picture.
    viewCache.invalidate();
    mainView.repaint();
}
