/*
 * Exercises ui::OutputPanel through a fixture that builds it on a fresh processor and injects a
 * device-listing callback. That callback counts its calls and can be made to throw. The tests
 * cover the output chooser and how it maps selections to output keys, the throttled re-listing of
 * MIDI devices, layout at several widths, and the typed transpose field. They also cover the
 * falling level meter, note and bar/beat formatting, and the screen, key strip and history chips.
 * Text is checked through a TextRecorder that captures each run's text, font, colour and area;
 * everything else is checked by reading pixels.
 */
#include "ui/OutputPanel.h"

#include "engine/Parameters.h"
#include "tests/support/FakeMidiDevice.h"
#include "tests/ui/DisplayTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Fonts.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

using namespace displaytest;

namespace
{
// The chooser's contents depend on which of these two wrapper types the processor reports.
constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;
constexpr auto plugIn = juce::AudioProcessor::wrapperType_VST3;

// Takes the first count entries in order, so lowering count removes devices from the end of the
// list.
juce::Array<juce::MidiDeviceInfo> fakeDevices (int count)
{
    const juce::MidiDeviceInfo all[] = { { "Synth Module", "dev-a" }, { "Drum Box", "dev-b" }, { "Spare", "dev-c" } };
    juce::Array<juce::MidiDeviceInfo> devices;
    for (int i = 0; i < count; ++i)
        devices.add (all[i]);
    return devices;
}

// A panel on a fresh processor of the given wrapper, listing a fake set of MIDI output devices
// that the test can change; sized as at 920 x 738 unless told otherwise.
struct PanelFixture
{
    // The listing lambda counts every call before it may throw, so a failed listing still shows up
    // in listings.
    explicit PanelFixture (juce::AudioProcessor::WrapperType type, int deviceCount = 0, int width = 251, int height = 262) :
        processor (makeProcessor (type)),
        devices (fakeDevices (deviceCount))
    {
        panel = std::make_unique<ui::OutputPanel> (*processor, [this]
                                                   {
                                                       ++listings;
                                                       if (listingFails)
                                                           throw std::runtime_error ("no MIDI system");
                                                       return devices; });
        panel->setBounds (0, 0, width, height);
    }

    juce::Image paint() { return uitest::snapshot (*panel); }

    // Paints into the text recorder and returns it.
    std::unique_ptr<TextRecorder> record()
    {
        // Each recording starts from a new transparent canvas the size of the panel.
        canvas = juce::Image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        auto recorder = std::make_unique<TextRecorder> (canvas);
        juce::Graphics g (*recorder);
        panel->paint (g);
        return recorder;
    }

    // Declared first, so the look and feel is installed before the panel is built and removed only
    // after the panel is destroyed.
    uitest::ScopedDefaultLookAndFeel lookAndFeel { ui::getHardwareLookAndFeel() };
    std::unique_ptr<OrvoAudioProcessor> processor;
    juce::Array<juce::MidiDeviceInfo> devices;
    int listings = 0;
    bool listingFails = false;
    std::unique_ptr<ui::OutputPanel> panel;
    juce::Image canvas;
};

// "[HEADING] id:text ..." with the selected id last.
juce::String describe (juce::ComboBox& menu)
{
    // Section headers are written as [TEXT] and items as id:text, with the selected id after the "
    // | ".
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it (*menu.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        parts.add (item.isSectionHeader ? "[" + item.text + "]" : juce::String (item.itemID) + ":" + item.text);
    }
    return parts.joinIntoString (" ") + " | " + juce::String (menu.getSelectedId());
}

// Sound ids run 1 to 10; the cases below rely on these ids.
const juce::String sounds = "[SYNTH] 1:Warm Pad 2:Soft Saw 3:Pure Sine 4:Triangle "
                            "[INSTRUMENT] 5:Piano 6:E-Piano 7:Organ 8:Strings 9:Pluck 10:Bells";

void pickItem (ui::OutputPanel& panel, int id)
{
    // The synchronous notification makes the panel's change handler run before pickItem returns.
    panel.getOutputMenu().setSelectedId (id, juce::sendNotificationSync);
}
} // namespace

TEST (OutputPanel, ChooserOffersTheOutputsOfEachDeliverable)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        int devices;
        juce::String expected;
        int listings;
    };

    // The plug-in always offers only "MIDI to DAW" (id 50) plus the sounds, and never calls the
    // listing. The standalone lists devices once in the constructor, numbers them from 100 and
    // selects sound 1 by default.
    const Case cases[] = {
        { plugIn, 0, "50:MIDI to DAW " + sounds + " | 50", 0 },
        { plugIn, 1, "50:MIDI to DAW " + sounds + " | 50", 0 }, // the plug-in lists no devices
        { plugIn, 2, "50:MIDI to DAW " + sounds + " | 50", 0 },
        { standalone, 0, sounds + " | 1", 1 },
        { standalone, 1, sounds + " [MIDI] 100:Synth Module | 1", 1 },
        { standalone, 2, sounds + " [MIDI] 100:Synth Module 101:Drum Box | 1", 1 },
    };

    for (const auto& c : cases)
    {
        PanelFixture f (c.type, c.devices);
        EXPECT_EQ (describe (f.panel->getOutputMenu()), c.expected);
        EXPECT_EQ (f.listings, c.listings);
    }
}

TEST (OutputPanel, ChooserShowsTheCurrentOutputAfterARefresh)
{
    {
        PanelFixture f (plugIn);
        // The key "synth:organ" maps to item 7, and the empty key maps to the DAW item, 50.
        f.processor->setOutput ("synth:organ");
        f.panel->refreshOutputMenu();
        EXPECT_EQ (f.panel->getOutputMenu().getSelectedId(), 7);
        f.processor->setOutput ("");
        f.panel->refreshOutputMenu();
        EXPECT_EQ (f.panel->getOutputMenu().getSelectedId(), 50);
    }

    // Declared before the fixture so that it is destroyed after the fixture.
    FakeMidiDevices system ({ "dev-a", "dev-b" }); // outlives the processor and its open device
    PanelFixture f (standalone, 2);
    system.attachTo (f.processor->midiOutputPort);

    f.processor->setOutput ("synth:bells");
    f.panel->refreshOutputMenu();
    EXPECT_EQ (f.panel->getOutputMenu().getSelectedId(), 10);

    f.processor->setOutput ("dev-b");
    f.panel->refreshOutputMenu();
    EXPECT_EQ (f.panel->getOutputMenu().getSelectedId(), 101);

    // The device disappears: the menu falls back to its first sound, though the output is neither.
    f.devices = fakeDevices (1);
    // With "dev-b" gone, no item matches, so the menu selects item 1. The processor's output key
    // stays "dev-b", and the internal output stays inactive.
    f.panel->refreshOutputMenu();
    EXPECT_EQ (f.panel->getOutputMenu().getSelectedId(), 1);
    EXPECT_FALSE (f.processor->internalOutputActive.load());
    EXPECT_EQ (f.processor->getOutputKey(), "dev-b");
}

TEST (OutputPanel, PickingAnItemSwitchesTheOutput)
{
    {
        PanelFixture f (plugIn);
        pickItem (*f.panel, 10);
        EXPECT_TRUE (f.processor->internalOutputActive.load());
        EXPECT_EQ (f.processor->getOutputKey(), "synth:bells");

        pickItem (*f.panel, 50);
        EXPECT_FALSE (f.processor->internalOutputActive.load());
        EXPECT_EQ (f.processor->getOutputKey(), "");
    }

    FakeMidiDevices system ({ "dev-a", "dev-b" }); // outlives the processor and its open device
    PanelFixture f (standalone, 2);
    system.attachTo (f.processor->midiOutputPort);

    pickItem (*f.panel, 101);
    EXPECT_FALSE (f.processor->internalOutputActive.load());
    EXPECT_EQ (f.processor->getOutputKey(), "dev-b");

    // Switching from the device to sound 2 gives the key "synth:saw" and leaves the device record
    // checked below.
    pickItem (*f.panel, 2);
    EXPECT_EQ (f.processor->getOutputKey(), "synth:saw");
    // The device left behind is silenced on all sixteen channels, after nothing more can reach it.
    juce::StringArray expected ("dev-b open", "dev-b start", "dev-b clear", "dev-b stop");
    for (int channel = 1; channel <= 16; ++channel)
        expected.add ("dev-b now");
    expected.add ("dev-b close");
    EXPECT_EQ (system.summary(), expected);
}

TEST (OutputPanel, LooksForNewDevicesOnEvery45thPollInTheStandaloneOnly)
{
    {
        PanelFixture f (plugIn, 2);
        // A plug-in never lists devices, however often it is polled.
        for (int i = 0; i < 100; ++i)
            f.panel->pollMidiOutputs();
        EXPECT_EQ (f.listings, 0);
    }

    PanelFixture f (standalone, 1);
    const auto pollTimes = [&f] (int n)
    {
        for (int i = 0; i < n; ++i)
            f.panel->pollMidiOutputs();
    };

    // 44 polls list nothing; the 45th lists once and finds the same identifiers.
    pollTimes (44);
    EXPECT_EQ (f.listings, 1); // the constructor's
    pollTimes (1);
    EXPECT_EQ (f.listings, 2); // the same list: no rebuild

    f.devices.getReference (0).name = "Renamed Module"; // names are not compared
    // Only identifiers are compared, so the renamed device triggers no rebuild and item 10 keeps
    // its old name.
    pollTimes (45);
    EXPECT_EQ (f.listings, 3);
    EXPECT_EQ (f.panel->getOutputMenu().getItemText (10), "Synth Module");

    f.devices = fakeDevices (2);
    // The 45th poll lists once to detect the change and once more to rebuild, which takes listings
    // from 3 to 5 and the menu from 11 items to 12.
    pollTimes (44);
    EXPECT_EQ (f.panel->getOutputMenu().getNumItems(), 11);
    pollTimes (1);
    EXPECT_EQ (f.listings, 5); // the check and the rebuild
    EXPECT_EQ (f.panel->getOutputMenu().getNumItems(), 12);

    // Another identifier at an index counts; a listing that fails does not.
    f.devices.getReference (1).identifier = "dev-z";
    // A different identifier at the same index counts as a change. When the listing throws, no
    // change is reported and the menu keeps its 12 items.
    EXPECT_TRUE (f.panel->hasMidiOutputListChanged (f.panel->getListedMidiOutputs()));
    f.listingFails = true;
    EXPECT_FALSE (f.panel->hasMidiOutputListChanged (f.panel->getListedMidiOutputs()));
    pollTimes (45);
    EXPECT_EQ (f.panel->getOutputMenu().getNumItems(), 12);
}

TEST (OutputPanel, TheSystemListIsEmptyAtOnceAndSilentWithoutAnAlsaSequencer)
{
    // Only meaningful on a machine with no sequencer device, where listing must be empty, quiet on
    // stderr and quicker than 100 ms.
    if (juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "this machine has an ALSA sequencer";

    testing::internal::CaptureStderr();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto devices = ui::listSystemMidiOutputs();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    const auto printed = testing::internal::GetCapturedStderr();

    EXPECT_TRUE (devices.isEmpty());
    EXPECT_EQ (printed, "");
    EXPECT_LT (elapsed, 100.0);
}

TEST (OutputPanel, CentresTheKnobsAndMeterForTheInstrumentOnAndOff)
{
    struct Case
    {
        int width;
        bool instrument;
        int transposeX, levelX, meterX;
    };

    // Knobs are 46 wide; the level knob sits 76 right of transpose and the meter 58 right of
    // level, so the group spans 146. At width 300 the group starts at (300 − 146) / 2 = 77. Alone,
    // transpose starts at (300 − 46) / 2 = 127. Width 100 is narrower than the group, so it starts
    // at 0.
    const Case cases[] = { { 300, true, 77, 153, 211 }, { 300, false, 127, -1, -1 }, { 251, true, 52, 128, 186 }, { 251, false, 102, -1, -1 }, { 100, true, 0, 76, 134 } };

    for (const auto& c : cases)
    {
        PanelFixture f (standalone, 0, c.width);
        f.processor->setOutput (c.instrument ? "synth" : "");
        // Painting is what makes the panel notice the output change and lay itself out again.
        f.paint(); // the panel lays itself out again when it sees the change

        auto& panel = *f.panel;
        EXPECT_EQ (panel.getOutputMenu().getBounds(), juce::Rectangle<int> (0, 0, c.width, 26));
        EXPECT_EQ (panel.getTransposeSlider().getBounds(), juce::Rectangle<int> (c.transposeX, 34, 46, 46));
        // The label is 62 wide and centred under its 46 px knob, hence 8 px to its left.
        EXPECT_EQ (panel.getTransposeLabel().getBounds(), juce::Rectangle<int> (c.transposeX - 8, 90, 62, 14));
        EXPECT_EQ (panel.getLevelSlider().isVisible(), c.instrument);
        if (c.instrument)
        {
            EXPECT_EQ (panel.getLevelSlider().getBounds(), juce::Rectangle<int> (c.levelX, 34, 46, 46));
            EXPECT_EQ (panel.getMeterArea(), juce::Rectangle<int> (c.meterX, 36, 12, 42));
        }
    }
}

TEST (OutputPanel, TypedTransposeIsCleanedSnappedAndSentAsOneGesture)
{
    struct Case
    {
        const char* typed;
        float transpose;
    };

    // Text without a number, which changes nothing, is in the editor's table of every typed field.
    const Case cases[] = { { "+7 st", 7.0f }, { "-30", -24.0f }, { "99", 24.0f }, { "-5 semitones", -5.0f } };

    PanelFixture f (standalone);
    auto& label = f.panel->getTransposeLabel();
    EXPECT_EQ (label.getText(), "0 st");

    for (const auto& c : cases)
    {
        // Resets to 3 each time so every case is a real change. The recorder is created after the
        // reset, so the reset itself is not recorded.
        setPlainValue (*f.processor, "transpose", 3.0f);
        uitest::HostRecorder host (*f.processor);

        label.showEditor();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText (c.typed);
        // Passing false commits the typed text rather than discarding it.
        label.hideEditor (false);

        EXPECT_EQ (getPlainValue (*f.processor, "transpose"), c.transpose) << c.typed;
        EXPECT_EQ (host.events, juce::StringArray ("begin transpose", "transpose " + juce::String (c.transpose), "end transpose")) << c.typed;
        EXPECT_EQ (label.getText(), juce::String ((int) c.transpose) + " st");
    }

    // The host moves it: the label follows.
    setPlainValue (*f.processor, "transpose", -5.0f);
    EXPECT_EQ (label.getText(), "-5 st");
}

TEST (OutputPanel, MeterFallsPerRepaintAndMapsDecibelsOntoItsSegments)
{
    // Levels map to decibels across a 48 dB span. For 0.5: −6.02 dB gives (48 − 6.02) / 48 ≈
    // 0.875. Anything at or above 1 fills fully, and anything at about −48 dB or below fills
    // nothing.
    EXPECT_FLOAT_EQ (ui::OutputPanel::meterFillForLevel (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (ui::OutputPanel::meterFillForLevel (4.0f), 1.0f);
    EXPECT_NEAR (ui::OutputPanel::meterFillForLevel (0.5f), (48.0f - 6.0206f) / 48.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (ui::OutputPanel::meterFillForLevel (0.0039f), 0.0f); // about -48 dB
    EXPECT_FLOAT_EQ (ui::OutputPanel::meterFillForLevel (0.0f), 0.0f);

    PanelFixture f (standalone);
    f.processor->outputPeak = 1.0f;
    const auto loud = f.paint();
    f.processor->outputPeak = 0.0f;
    f.paint();
    // With the peak at 0, each repaint multiplies the level by 0.82: 1 → 0.82 → 0.6724.
    EXPECT_FLOAT_EQ (f.panel->getMeterLevel(), 0.82f);
    f.paint();
    EXPECT_NEAR (f.panel->getMeterLevel(), 0.6724f, 1.0e-6f);

    // The top segment is red at full level and dark once the level is below -48 dB.
    const auto meter = f.panel->getMeterArea();
    // Samples 3 px below the top of the meter, inside its top segment.
    const auto topSegment = juce::Point<int> (meter.getCentreX(), meter.getY() + 3);
    EXPECT_EQ (juce::Colour (loud.getPixelAt (topSegment.x, topSegment.y)).getRed(), ui::alertColour.getRed());
    f.processor->outputPeak = 0.0039f;
    // Enough repaints for the falling level to settle onto the quiet peak.
    for (int i = 0; i < 40; ++i)
        f.paint();
    const auto quiet = f.paint();
    EXPECT_LT (juce::Colour (quiet.getPixelAt (topSegment.x, topSegment.y)).getRed(), 60);
    EXPECT_LT (juce::Colour (quiet.getPixelAt (topSegment.x, meter.getBottom() - 4)).getGreen(), 60);

    // A peak that is not finite: infinity shows full and then falls as any peak does; NaN counts
    // as silence.
    f.processor->outputPeak = std::numeric_limits<float>::infinity();
    f.paint();
    // An infinite peak fills fully. The NaN that follows counts as 0, so the level falls one step
    // to 0.82.
    EXPECT_FLOAT_EQ (f.panel->getMeterLevel(), 1.0f);
    f.processor->outputPeak = std::numeric_limits<float>::quiet_NaN();
    f.paint();
    EXPECT_FLOAT_EQ (f.panel->getMeterLevel(), 0.82f);

    // With the instrument off the meter is hidden and keeps its level.
    f.processor->setOutput ("");
    // Setting the output to "" turns the instrument off; while hidden, painting must not change
    // the level.
    const auto kept = f.panel->getMeterLevel();
    f.paint();
    EXPECT_EQ (f.panel->getMeterLevel(), kept);
}

TEST (OutputPanel, NamesNotesWithTheirOctaveAndCountsBarsAndBeats)
{
    // The octave number is note / 12 − 2, so 60 → C3, 0 → C-2 and 127 → G8; a negative note shows
    // "-".
    EXPECT_EQ (ui::OutputPanel::noteDisplayName (60), "C3");
    EXPECT_EQ (ui::OutputPanel::noteDisplayName (21), "A-1");
    EXPECT_EQ (ui::OutputPanel::noteDisplayName (0), "C-2");
    EXPECT_EQ (ui::OutputPanel::noteDisplayName (127), "G8");
    EXPECT_EQ (ui::OutputPanel::noteDisplayName (-1), "-");

    using BarBeat = std::pair<int, int>;
    // Four beats to a bar: 9.5 is in bar ⌊9.5 / 4⌋ + 1 = 3, beat ⌊9.5⌋ mod 4 + 1 = 2. When not
    // playing the result is 1, 1. A negative position gives bar 1 beat 4, NaN gives 1, 1, and a
    // huge value still yields a beat of 1.
    EXPECT_EQ (ui::OutputPanel::barAndBeat (9.5, true), BarBeat (3, 2));
    EXPECT_EQ (ui::OutputPanel::barAndBeat (9.5, false), BarBeat (1, 1));
    EXPECT_EQ (ui::OutputPanel::barAndBeat (3.999, true), BarBeat (1, 4));
    EXPECT_EQ (ui::OutputPanel::barAndBeat (-0.5, true), BarBeat (1, 4));
    EXPECT_EQ (ui::OutputPanel::barAndBeat (std::numeric_limits<double>::quiet_NaN(), true), BarBeat (1, 1));
    EXPECT_EQ (ui::OutputPanel::barAndBeat (1.0e300, true).second, 1);
}

//==============================================================================
namespace
{
// Returns the first run whose text matches exactly, or null if none does.
const TextRecorder::Run* findRun (const std::vector<TextRecorder::Run>& runs, const juce::String& text)
{
    for (const auto& run : runs)
        if (run.text == text)
            return &run;
    return nullptr;
}

// A history of count entries, each made by entryFor (k) for the k-th entry ever written.
void stageHistory (OrvoAudioProcessor& p, std::uint32_t count, const std::function<int (std::uint32_t)>& entryFor)
{
    // The history is a ring of 64 slots: entry k goes to slot k mod 64, so with 70 entries the six
    // oldest are overwritten. The count is set to the total written.
    for (std::uint32_t k = 0; k < count; ++k)
        p.noteHistory[k % 64] = entryFor (k);
    p.noteHistoryCount = count;
}

// Packing used here: the low byte is the note or rest slot, 256 marks scale B, 512 marks a rest,
// and velocity goes in multiples of 1024, so a velocity never sets the rest bit.
int noteEntry (int note, int scale, int velocity) { return note + 256 * scale + 1024 * velocity; }
int restEntry (int slot, int scale) { return slot + 256 * scale + 512; }
} // namespace

TEST (OutputPanel, ScreenShowsTheNoteTheRestOrTheLastNoteAndTheBarAndBeat)
{
    PanelFixture f (standalone);
    // Screen at y 108; text area from x 32 to the right column (151 .. 241).
    const juce::Rectangle<float> textArea (32.0f, 112.0f, 119.0f, 46.0f), rightColumn (155.0f, 112.0f, 86.0f, 46.0f);

    // Note 61 is named C#3; playing at beat 9.5 should show BAR3 and BEAT2.
    stageNote (*f.processor, 61, 1, 1, 100);
    f.processor->currentBeat = 9.5;
    f.processor->playing = true;
    {
        const auto runs = f.record()->runs();
        const auto* note = findRun (runs, "C#3");
        ASSERT_NE (note, nullptr);
        EXPECT_FLOAT_EQ (note->font.getHeight(), 30.0f);
        EXPECT_TRUE (note->font.isBold());
        EXPECT_EQ (note->colour, ui::accentColourB.brighter (0.35f));
        EXPECT_TRUE (textArea.contains (note->area.getPosition()));

        for (const auto* text : { "BAR3", "BEAT2" })
        {
            const auto* run = findRun (runs, text);
            ASSERT_NE (run, nullptr) << text;
            EXPECT_EQ (run->colour, ui::ledColour.withAlpha (0.85f));
            EXPECT_TRUE (rightColumn.contains (run->area.getPosition())) << text;
        }
    }

    // The lamp burns while the note sounds; the note's own pixels are in its colour.
    const auto lit = f.paint();
    // The lamp pixel at (20, 134) takes playColour while a note sounds.
    EXPECT_EQ (juce::Colour (lit.getPixelAt (20, 134)), ui::playColour);
    int notePixels = 0;
    // Counts pixels in the text area that exactly match the note colour, to show the glyphs really
    // use it.
    for (int y = (int) textArea.getY(); y < (int) textArea.getBottom(); ++y)
        for (int x = (int) textArea.getX(); x < (int) textArea.getRight(); ++x)
            notePixels += juce::Colour (lit.getPixelAt (x, y)) == ui::accentColourB.brighter (0.35f) ? 1 : 0;
    EXPECT_GT (notePixels, 30);

    // With no note sounding, rest slot 3 shows "rest1/4" in italics. Stopping playback dims the
    // bar and beat and shows 1 and 1.
    f.processor->soundingNote = -1;
    f.processor->currentRest = 3;
    f.processor->playing = false;
    {
        const auto runs = f.record()->runs();
        const auto* rest = findRun (runs, "rest1/4");
        ASSERT_NE (rest, nullptr);
        EXPECT_TRUE (rest->font.isItalic());
        EXPECT_EQ (rest->colour, ui::ledColour.withAlpha (0.4f));
        ASSERT_NE (findRun (runs, "BAR1"), nullptr);
        EXPECT_EQ (findRun (runs, "BEAT1")->colour, ui::ledColour.withAlpha (0.4f));
    }
    const auto dark = f.paint();
    EXPECT_LT (juce::Colour (dark.getPixelAt (20, 134)).getGreen(), 100);

    // With neither a note nor a rest, the last note is shown faintly at alpha 0.22.
    f.processor->currentRest = -1;
    {
        const auto runs = f.record()->runs();
        const auto* last = findRun (runs, "C#3");
        ASSERT_NE (last, nullptr);
        EXPECT_EQ (last->colour, ui::ledColour.withAlpha (0.22f));
    }

    // Before any note has been played, the screen shows "-".
    f.processor->lastNote = -1; // before the first note
    EXPECT_NE (findRun (f.record()->runs(), "-"), nullptr);
}

TEST (OutputPanel, StripLightsTheSoundingKeyAndPointsOffItsEndsForNotesBeyondIt)
{
    PanelFixture f (standalone);
    // Strip from y 168 to 206: markers 8 wide and 14 high about its middle, 187.
    const juce::Rectangle<float> leftMarker (3.0f, 180.0f, 8.0f, 14.0f), rightMarker (240.0f, 180.0f, 8.0f, 14.0f);
    const auto markerFill = [&f] (juce::Rectangle<float> where) -> std::optional<juce::Colour>
    {
        const auto recorder = f.record();
        for (const auto& fill : recorder->pathFills)
            if (fill.bounds == where)
                return fill.fill.colour;
        return std::nullopt;
    };

    // Keys 21 to 108 fit on the strip. Lower notes light the left marker, higher ones the right,
    // in the accent of the note's scale.
    for (const auto& [note, scale, left, right] : { std::tuple { 10, 0, true, false }, { 20, 1, true, false }, { 21, 0, false, false }, { 108, 0, false, false }, { 109, 1, false, true }, { 127, 0, false, true } })
    {
        stageNote (*f.processor, note, scale, 0, 100);
        const auto accent = scale == 1 ? ui::accentColourB : ui::accentColourA;
        EXPECT_EQ (markerFill (leftMarker), left ? std::optional (accent) : std::nullopt) << note;
        EXPECT_EQ (markerFill (rightMarker), right ? std::optional (accent) : std::nullopt) << note;
    }

    // The lowest key lit in the accent; no marker while nothing sounds.
    stageNote (*f.processor, 21, 1, 0, 127);
    // The lowest key, 21, is lit in place on the strip at (6, 198) rather than marked off its end.
    EXPECT_GT (juce::Colour (f.paint().getPixelAt (6, 198)).getBlue(), 150);
    f.processor->soundingNote = -1;
    EXPECT_EQ (markerFill (leftMarker), std::nullopt);
}

TEST (OutputPanel, ShowsTheStripAndHistoryOnlyWhenTallEnough)
{
    // The strip and the history appear only from a panel height of 246 px upward.
    for (const auto& [height, shown] : { std::pair { 245, false }, { 246, true } })
    {
        PanelFixture f (standalone, 0, 251, height);
        stageHistory (*f.processor, 3, [] (std::uint32_t k)
                      { return noteEntry (60 + (int) k, 0, 100); });
        const auto recorder = f.record();
        EXPECT_EQ (findRun (recorder->runs(), "HISTORY") != nullptr, shown) << height;
        // (125, 187) lies in the middle of the strip, which is transparent when the strip is not
        // drawn.
        EXPECT_EQ (f.paint().getPixelAt (125, 187).getAlpha() > 0, shown) << height;
    }
}

TEST (OutputPanel, HistoryShowsTheNewestWholeChipsFromTheRight)
{
    // 70 entries: notes, every seventh a rest of scale B, one rest slot outside the list.
    const auto entryFor = [] (std::uint32_t k)
    {
        // Entry 68 is a rest whose slot has no name in the list, so its chip reads "()".
        if (k == 68)
            return restEntry (9, 0);
        // When k mod 7 = 3 the entry is a scale B rest with slot k mod 6. Every other entry is a
        // scale A note 36 + k with velocity 1 + k.
        return k % 7 == 3 ? restEntry ((int) k % 6, 1) : noteEntry (36 + (int) k, 0, 1 + (int) k);
    };
    const auto textFor = [&entryFor] (std::uint32_t k)
    {
        const auto entry = entryFor (k);
        return (entry & 0x200) != 0 ? "(" + restLengthNames[entry & 0xff] + ")" : ui::OutputPanel::noteDisplayName (entry & 0xff);
    };

    for (const auto width : { 4000, 251, 60 })
    {
        PanelFixture f (standalone, 0, width);
        stageHistory (*f.processor, 70, entryFor);
        // History chips are the only runs with 17 px text.
        const auto chips = f.record()->runsOfHeight (17.0f);

        // Even 4000 px, wide enough for all 64 stored entries, shows at most 50.
        if (width == 4000)
            EXPECT_EQ (chips.size(), 50u); // at most the 50 newest
        else
            EXPECT_LT (chips.size(), 50u);
        ASSERT_FALSE (chips.empty());

        for (size_t age = 0; age < chips.size(); ++age)
        {
            // Age 0 is the newest entry (k = 69), placed rightmost; each older chip must end left
            // of the one before it.
            const auto k = 69u - (std::uint32_t) age;
            EXPECT_EQ (chips[age].text, textFor (k).removeCharacters (" ")) << width << ", age " << age;
            EXPECT_GE (chips[age].area.getX(), 0.0f); // never a partial chip
            if (age > 0)
            {
                EXPECT_LT (chips[age].area.getRight(), chips[age - 1].area.getX());
            }

            const auto isRest = (entryFor (k) & 0x200) != 0;
            const auto scaleB = (entryFor (k) & 0x100) != 0;
            // Alpha falls by 0.06 per age down to 0.35, and rests are further scaled by 0.55. For
            // example, a rest at age 5 gets 0.7 × 0.55 = 0.385.
            const auto alpha = juce::jmax (0.35f, 1.0f - 0.06f * (float) age) * (isRest ? 0.55f : 1.0f);
            EXPECT_EQ (chips[age].colour, (scaleB ? ui::accentColourB : ui::accentColourA).withAlpha (alpha));
        }

        // A chip more would not have fitted.
        if (chips.size() < 50)
        {
            // The next older chip needs its text width plus 10 px for a rest or 16 px for a note;
            // subtracting that from the last chip's x must go below 0.
            const auto next = textFor (69u - (std::uint32_t) chips.size());
            const auto pad = next.startsWith ("(") ? 10.0f : 16.0f;
            EXPECT_LT (chips.back().area.getX() - ui::makeBoldFont (17.0f).getStringWidthFloat (next) - pad, 0.0f) << width;
        }
    }
    EXPECT_EQ (textFor (68), "()");
}

TEST (OutputPanel, NoteChipsCarryAVelocityBar)
{
    PanelFixture f (standalone);
    const auto font = ui::makeBoldFont (17.0f);
    // Row from y 228 to 256: track from 231 to 253.
    for (const auto& [velocity, filledAtMiddle] : { std::pair { 127, true }, { 1, false } })
    {
        stageHistory (*f.processor, 1, [velocity = velocity] (std::uint32_t)
                      { return noteEntry (60, 0, velocity); });
        const auto image = f.paint();
        // The newest chip is flush with the right edge at 251, and its velocity bar starts 5 px
        // after its text.
        const auto x = 251.0f - font.getStringWidthFloat ("C3") - 16.0f;
        const auto barX = (int) (x + font.getStringWidthFloat ("C3") + 5.0f);

        // The bottom of the track is filled at any velocity. The middle is filled only at a high
        // velocity, and shows at least the track's colour otherwise.
        const auto bottom = juce::Colour (image.getPixelAt (barX, 251));
        const auto middle = juce::Colour (image.getPixelAt (barX, 240));
        EXPECT_EQ (bottom, ui::accentColourA) << velocity;
        EXPECT_EQ (middle == ui::accentColourA, filledAtMiddle) << velocity;
        EXPECT_GT (middle.getBlue(), 20) << velocity; // the track at least
    }
}
