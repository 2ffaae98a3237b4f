#pragma once

#include "ui/KeyboardStrip.h"
#include "ui/KnobAttachment.h"
#include "ui/render/KeptPixels.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class OrvoAudioProcessor;

namespace ui
{
// The system's MIDI output devices (juce::MidiOutput::getAvailableDevices). Where no MIDI system
// can answer (Linux without an ALSA sequencer device) the list is empty at once, without the
// sequencer library's complaints on the error output.
juce::Array<juce::MidiDeviceInfo> listSystemMidiOutputs();

// The OUTPUT section: the chooser of where the notes go (an internal sound, "MIDI to DAW" in the
// plug-in, a MIDI output device in the standalone program), the level and transpose knobs, and
// what the engine is doing: level meter, a screen with the note or rest and the bar and beat, an
// 88-key strip and the note history. It reads the processor's published values while painting and
// changes the output only through setOutput. Message thread only; the owner repaints it and, in
// the standalone program, calls pollMidiOutputs on every refresh tick.
class OutputPanel : public juce::Component
{
public:
    using DeviceLister = std::function<juce::Array<juce::MidiDeviceInfo>()>;

    explicit OutputPanel (OrvoAudioProcessor& processor);
    // Lists MIDI output devices with listDevices instead of asking the system.
    OutputPanel (OrvoAudioProcessor& processor, DeviceLister listDevices);
    ~OutputPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The same picture with the keyboard strip drawn afresh, as its cache must give it.
    void paintWithoutCache (juce::Graphics& g);

    // Rebuilds the chooser for the current output and devices.
    void refreshOutputMenu();
    // Standalone only: every 45th call looks for a changed device list.
    void pollMidiOutputs();

    // Takes the volume's and the transpose's changes made off the message thread (knobs and the
    // transpose text); true when any changed. The owner repaints the panel at its refresh.
    bool refreshFromParameters();
    void fillOutputMenu (juce::ComboBox& menu, bool isStandalone, bool internalActive, const juce::String& key, juce::Array<juce::MidiDeviceInfo>& devices);
    // Whether the devices now listed differ from these in number or in an identifier at any index
    // (names are not compared); false when listing fails.
    bool hasMidiOutputListChanged (const juce::Array<juce::MidiDeviceInfo>& devices);
    // The chooser's change handler: switches the output to the picked item.
    void applyOutputSelection();
    void drawCaptionAndValue (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption, const juce::String& value);

    // "-" for a negative note, else its name and octave: 60 is "C3", 21 "A-1".
    static juce::String noteDisplayName (int note);
    // The meter's fill 0..1 for a peak: its decibels from -48 to 0 mapped onto the twelve segments.
    static float meterFillForLevel (float level);
    // Bar and beat (from 1) shown for a beat position; both 1 while stopped. A bar has 4 beats.
    static std::pair<int, int> barAndBeat (double currentBeat, bool playing);

    juce::ComboBox& getOutputMenu() { return *outputMenu; }
    juce::Slider& getLevelSlider() { return levelSlider; }
    juce::Slider& getTransposeSlider() { return transposeSlider; }
    juce::Label& getTransposeLabel() { return transposeLabel; }
    const juce::Array<juce::MidiDeviceInfo>& getListedMidiOutputs() const { return midiOutputs; }
    float getMeterLevel() const { return meterLevel; }
    juce::Rectangle<int> getMeterArea() const { return meterArea; }

private:
    void paintPanel (juce::Graphics& g, bool useCache);
    void drawScreenArea (juce::Graphics& g, juce::Rectangle<float> screen, int soundingNote, int currentRest, int lastNote, double currentBeat, bool playing, bool scaleB);
    // The newest count entries' chips, as many as fit.
    void drawHistory (juce::Graphics& g, float top, float height, std::uint32_t count);
    juce::Array<juce::MidiDeviceInfo> listDevices();

    OrvoAudioProcessor* processor;
    // "synthVol", looked up once; its value is read while painting.
    const std::atomic<float>* synthVolume;
    bool isStandalone;
    DeviceLister deviceLister;
    std::unique_ptr<juce::ComboBox> outputMenu;
    juce::Array<juce::MidiDeviceInfo> midiOutputs;
    int pollCountdown = 45;
    juce::Slider levelSlider;
    juce::Slider transposeSlider;
    juce::Label transposeLabel;
    std::unique_ptr<DeferredAttachment> transposeLabelAttachment;
    std::unique_ptr<ui::KnobAttachment> levelSliderAttachment;
    std::unique_ptr<ui::KnobAttachment> transposeSliderAttachment;
    bool shownInternalActive = false;
    float meterLevel = 0.0f;
    juce::Rectangle<int> meterArea;
    // The strip's unlit keys, shadow and glows, for its rectangle; message thread, like paint.
    KeyboardStripCache stripCache;
    KeptPixels keptScreen { 4 }, keptHistory { 2 };

    // What one paint shows, read once.
    struct Shown
    {
        int soundingNote = -1, currentRest = -1, lastNote = -1;
        double currentBeat = 0.0;
        bool playing = false, scaleB = false;
        float velocityLevel = 0.0f, decibels = 0.0f;
        std::uint32_t historyCount = 0;
    };
    void drawPanel (juce::Graphics& g, const Shown& shown, bool useCache);
    // What painter draws in rows across the panel, its pixels kept when the paint allows it.
    void drawKeptRows (juce::Graphics& g, KeptPixels& kept, juce::Rectangle<int> rows, bool useCache, const DrawingState& state, const std::function<void (juce::Graphics&)>& painter);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputPanel)
};
} // namespace ui
