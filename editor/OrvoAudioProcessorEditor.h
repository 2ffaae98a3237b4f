#pragma once

#include "editor/MainViewCache.h"
#include "editor/MenuKeyLook.h"
#include "engine/OrvoAudioProcessor.h"
#include "ui/AnimatedButton.h"
#include "ui/CurveSelector.h"
#include "ui/DeferredAttachment.h"
#include "ui/FrameAnimator.h"
#include "ui/KnobAttachment.h"
#include "ui/MorphBar.h"
#include "ui/OutputPanel.h"
#include "ui/PianoKeyboard.h"
#include "ui/RestSelector.h"
#include "ui/SegmentedSelector.h"
#include "ui/TransportButton.h"
#include "ui/WebLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace editor
{
// Wherever the main view's panel leaves the window uncovered (its round corners).
inline const juce::Colour windowBackground { 0xff0a0a0f };
} // namespace editor

// The plug-in's window: every control of the panel, bound to its parameter, in a child view that
// paints the panel itself. Message thread only. The members are public so that the window's owner
// code (presets, files, menu) and its tests reach the controls by name.
class OrvoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Timer
{
public:
    explicit OrvoAudioProcessorEditor (OrvoAudioProcessor&);
    ~OrvoAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void parentHierarchyChanged() override;
    void resized() override;
    void timerCallback() override;

    //==============================================================================
    // Layout, painting and refresh.
    void layoutMainView();
    void layoutScaleSection (const juce::Rectangle<int>& s, ui::PianoKeyboard& keyboard, ui::RestSelector& rests, juce::Slider& octMin, juce::Slider& octMax, juce::Slider& velMin, juce::Slider& velMax);
    void paintMainView (juce::Graphics&);
    void drawControlCaption (juce::Graphics&, float alpha, const juce::Slider& knob, const juce::String& caption);
    void drawTimingReadout (juce::Graphics&, const juce::Slider& syncKnob, const juce::Slider& freeKnob, int mode, const juce::String& caption, int randomIndex);
    // In Random mode, the knob that stands for the hidden ones, at the pick's division.
    void drawPassiveKnob (juce::Graphics&, const juce::Slider& knob, int randomIndex);
    juce::Rectangle<int> passiveKnobArea (juce::Rectangle<int> knobBounds) const;
    // Where a timing readout shows its value (the pick, in Random mode).
    static juce::Rectangle<int> timingReadoutTextArea (juce::Rectangle<int> knobBounds);
    // Shows every value the host changed off the message thread since the last tick, once, in
    // every control bound to it; their repaints then happen once per tick however often the host
    // writes.
    void refreshFromParameters();
    void updateModeVisibility();
    void updateSweepAccent();
    // Repaints a Random row's readout when the generator's pick differs from the one shown.
    void repaintRandomReadout (const juce::Slider& knob, int mode, int pick, int& shownPick);
    bool animateScaleDimming();
    void showSectionAlpha (int scale);
    static bool easeTowards (float& value, float target);

    // Knobs and value labels.
    void setupRangeKnob (juce::Slider& knob, const juce::String& parameterId, juce::Colour accent);
    void setupBarSlider (juce::Slider& slider, const juce::String& parameterId, juce::Colour colour);
    void setupRootSelector (juce::ComboBox& box, const juce::String& parameterId, const juce::StringArray& items);
    // A rotary knob in the fill colour that repaints the area it sits in when it moves.
    void makeRotaryKnob (juce::Slider& knob, juce::Colour fill, const juce::Rectangle<int>& repaintArea);
    // Shown on the main view, attached to the parameter.
    void attachSlider (juce::Slider& slider, const juce::String& parameterId);
    // textToValue gives the plain value of typed text, or nothing to keep the value; when empty,
    // the first number of the text is the value.
    juce::Label* addValueLabel (juce::Slider& slider, const juce::String& parameterId, std::function<std::optional<double> (const juce::String&)> textToValue);
    // Seconds from typed text in seconds, milliseconds or minutes ("250 ms", "0,25", "2 min").
    static std::optional<double> timeTextToValue (const juce::String& text);

    // Presets, preset files, the menu and the help link.
    void selectFactoryPreset (int index);
    void highlightPresetButton (int index);
    void launchSavePresetChooser();
    void launchLoadPresetChooser();
    void showMainMenu();
    static juce::String getTroubleshootingUrl (const juce::String& slug);

    //==============================================================================
    class MainView : public juce::Component
    {
    public:
        explicit MainView (OrvoAudioProcessorEditor& ownerToUse) :
            owner (ownerToUse) {}

        void paint (juce::Graphics& g) override { owner.paintMainView (g); }

        OrvoAudioProcessorEditor& owner;
    };

    struct ValueLabel
    {
        juce::Label* label = nullptr;
        juce::Slider* slider = nullptr;
        int yOffset = 8;
    };

    //==============================================================================
    // All message thread. Declared in construction order; the attachments come after the controls
    // they bind, so that they go first.
    int sweepAccentState = -1;
    std::vector<std::unique_ptr<ui::DeferredAttachment>> valueLabelAttachments;
    std::vector<std::unique_ptr<juce::Label>> ownedLabels;
    std::vector<ValueLabel> valueLabels;
    juce::Label* intervalFreeLabel = nullptr;
    juce::Label* lengthFreeLabel = nullptr;
    juce::Label* sweepTimeLabel = nullptr;
    std::vector<juce::Component*> scaleComponentsA, scaleComponentsB;

    OrvoAudioProcessor& processorRef;
    MainView mainView { *this };

    // Written by layoutMainView, read by the painting and the refresh.
    juce::Rectangle<int> presetsArea, scaleSectionA, scaleSectionB, timingArea, morphArea, outputArea;
    int intervalRowY = 0, lengthRowY = 0;

    ui::PianoKeyboard keyboardA, keyboardB;
    ui::RestSelector restSelectorA, restSelectorB;
    // aOctMin, aOctMax, aVelMin, aVelMax, bOctMin, bOctMax, bVelMin, bVelMax.
    std::array<juce::Slider, 8> rangeKnobs;
    juce::ComboBox rootSelectorA, rootSelectorB;
    ui::SegmentedSelector intervalModeSelector, lengthModeSelector;
    juce::Slider intervalSyncKnob, lengthSyncKnob, intervalFreeKnob, lengthFreeKnob;
    ui::MorphBar morphBar;
    ui::AnimatedButton autoSweepButton;
    ui::SegmentedSelector sweepDurationModeSelector, morphModeSelector;
    ui::CurveSelector curveSelector;
    juce::Slider sweepBarsKnob, sweepTimeKnob;
    ui::SegmentedSelector tempoSourceSelector;
    juce::Slider tempoSlider;
    // The interface font has no U+22EF: the menu key draws its three dots itself.
    editor::MenuKeyLook menuKeyLook;
    juce::TextButton menuButton;
    ui::AnimatedButton freezeButton;
    juce::TextButton panicButton;
    ui::TransportButton transportButton;
    // Given its address when built: JUCE 7's URL assignment (setURL) copies an empty block through
    // a null pointer, which the sanitizers stop on.
    ui::WebLink routingHelpLink { {}, juce::URL (getTroubleshootingUrl ("scale-vantor")) };
    const bool isStandalone;
    ui::OutputPanel outputPanel;
    std::vector<std::unique_ptr<ui::AnimatedButton>> presetButtons;
    juce::TextButton saveButton, loadButton;
    std::unique_ptr<juce::FileChooser> presetChooser;
    std::vector<float> presetSnapshot;
    int snapshotCountdown = 0;
    int shownPreset = -2;
    // The random picks the readouts show (-2: not in Random mode), rate then length.
    int shownRandomIndex[2] { -2, -2 };
    float sectionAlpha[2] { 1.0f, 1.0f };
    float sectionAlphaTarget[2] { 1.0f, 1.0f };
    ui::FrameAnimator dimAnimator;
    std::vector<std::unique_ptr<ui::KnobAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ui::ChoiceBoxAttachment>> comboAttachments;
    std::unique_ptr<ui::SwitchAttachment> autoSweepAttachment, freezeAttachment;
    juce::TooltipWindow tooltipWindow { this, 400 };

    // What the main view draws the same way until the size changes.
    editor::MainViewCache viewCache;

    // Kept images for the panel and the button lights (on by default); off, everything is drawn
    // afresh at each paint.
    void setPaintCaching (bool shouldCache);

private:
    // In the standalone program the wrapper's window, not the editor, holds the keyboard focus
    // when it opens and after a menu or dialog closes, and a key travels up from the focused
    // component only: the window hands its keys on to keyPressed. Message thread.
    struct WindowKeys : juce::KeyListener
    {
        explicit WindowKeys (OrvoAudioProcessorEditor& e) :
            editor (e) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return editor.keyPressed (key); }
        OrvoAudioProcessorEditor& editor;
    };
    WindowKeys windowKeys { *this };
    juce::Component::SafePointer<juce::Component> keyWindow;

    // The knobs, the tempo bar, the root boxes and the value labels, in their set-up order.
    void setUpKnobs();
    juce::RangedAudioParameter& parameter (const juce::String& identifier) const;
    // Repaints the panel around a button, where its light falls.
    void repaintAround (const juce::Component& button);

    // The values that every refresh and paint reads, looked up by id once (message thread).
    struct ShownValues
    {
        explicit ShownValues (juce::AudioProcessorValueTreeState& parameters);
        const std::atomic<float>& intervalMode;
        const std::atomic<float>& lengthMode;
        const std::atomic<float>& morphDurMode;
        const std::atomic<float>& tempoSource;
        const std::atomic<float>& autoSweep;
        const std::atomic<float>& morphPos;
    };
    const ShownValues shown { processorRef.parameters };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoAudioProcessorEditor)
};
