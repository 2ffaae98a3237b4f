/*
 * Shows the output side of the processor. A menu chooses where notes go: the DAW when hosted, a
 * built-in sound, or a system MIDI output in the standalone app. Below it sit transpose and level
 * knobs, an output meter, a screen with the sounding note and bar and beat, a keyboard strip that
 * lights that note, and a row of recent notes. Each paint reads the processor's separate atomics
 * once into a Shown snapshot, decays the meter, and lays the panel out again when the internal
 * output switches on or off. The screen and history rows are kept as pixels keyed by the values
 * they show, and the strip goes through a KeyboardStripCache, unless painting without cache. The
 * owner calls refreshFromParameters and pollMidiOutputs on its refresh.
 */
#include "ui/OutputPanel.h"

#include "engine/OrvoAudioProcessor.h"
#include "engine/Parameters.h"
#include "engine/SoundTable.h"
#include "ui/DrawingPrimitives.h"
#include "ui/Fonts.h"
#include "ui/KeyboardStrip.h"
#include "ui/Palette.h"
#include "ui/Screens.h"
#include "ui/TypedValues.h"

#include <cmath>

#if JUCE_LINUX || JUCE_BSD
#include <unistd.h>
#endif

namespace ui
{
namespace
{
    // Menu ids: a sound uses its id plus one, the DAW entry uses 50, and devices use 100 upward by
    // list index; applyOutputSelection reads an id back by the same ranges. pollInterval counts
    // calls to pollMidiOutputs, and maxChips caps the history entries drawn and keyed.
    constexpr int midiToDawId = 50, firstDeviceId = 100, pollInterval = 45, maxChips = 50;

    // A floor of a published double as an int, kept in range whatever the value.
    int floorToInt (double value)
    {
        // Infinite and NaN give 0, and the clamp keeps the cast in int range. For example, 3.7
        // gives 3 and -0.5 gives -1.
        if (! std::isfinite (value))
            return 0;
        return (int) std::floor (juce::jlimit (-1.0e9, 1.0e9, value));
    }
} // namespace

// The default device lister. On Linux and BSD, a sequencer device that cannot be both read and
// written gives an empty list.
juce::Array<juce::MidiDeviceInfo> listSystemMidiOutputs()
{
#if JUCE_LINUX || JUCE_BSD
    // Without a sequencer device, ALSA would print its failure to open one on every listing.
    if (::access ("/dev/snd/seq", R_OK | W_OK) != 0)
        return {};
#endif
    return juce::MidiOutput::getAvailableDevices();
}

//==============================================================================
OutputPanel::OutputPanel (OrvoAudioProcessor& p) :
    OutputPanel (p, listSystemMidiOutputs)
{
}

// The other constructor passes listSystemMidiOutputs here. An empty lister gives no devices,
// through listDevices.
OutputPanel::OutputPanel (OrvoAudioProcessor& p, DeviceLister listDevicesWith) :
    processor (&p),
    synthVolume (p.parameters.getRawParameterValue ("synthVol")),
    isStandalone (p.hasStandaloneBehaviour()),
    deviceLister (std::move (listDevicesWith))
{
    outputMenu = std::make_unique<juce::ComboBox>();
    outputMenu->setColour (juce::ComboBox::backgroundColourId, controlColour);
    outputMenu->setColour (juce::ComboBox::textColourId, textColour);
    outputMenu->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff2a2a3a));
    outputMenu->setColour (juce::ComboBox::arrowColourId, dimTextColour);
    // Filled before it is shown. In standalone mode this makes the device listing that
    // pollMidiOutputs later compares against.
    refreshOutputMenu();
    addAndMakeVisible (*outputMenu);

    levelSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    levelSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    levelSlider.setPopupDisplayEnabled (true, true, this, 2000);
    levelSlider.setColour (juce::Slider::rotarySliderFillColourId, ledColour.withAlpha ((juce::uint8) 0xd9));
    levelSlider.setColour (juce::Slider::rotarySliderOutlineColourId, controlColour);
    levelSlider.setColour (juce::Slider::thumbColourId, textColour);
    addAndMakeVisible (levelSlider);
    levelSliderAttachment = std::make_unique<ui::KnobAttachment> (p.parameters, "synthVol", levelSlider);

    transposeSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    transposeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    transposeSlider.setColour (juce::Slider::rotarySliderFillColourId, ledColour.withAlpha ((juce::uint8) 0xd9));
    transposeSlider.setDoubleClickReturnValue (true, 0.0);
    addAndMakeVisible (transposeSlider);
    transposeSliderAttachment = std::make_unique<ui::KnobAttachment> (p.parameters, "transpose", transposeSlider);

    // The label and its attachment exist only when the parameter does, which is why
    // refreshFromParameters checks for a null attachment.
    if (auto* transpose = p.parameters.getParameter ("transpose"))
    {
        setUpValueLabel (transposeLabel, 12.0f);
        addAndMakeVisible (transposeLabel);

        // A parameter change rewrites the label, so 3.4 shows "3 st". The text is left alone while
        // the user is typing in the label, so the edit is not overwritten.
        transposeLabelAttachment = std::make_unique<DeferredAttachment> (*transpose, [this] (float value)
                                                                         {
                                                                             if (! transposeLabel.isBeingEdited())
                                                                                 transposeLabel.setText (juce::String (juce::roundToInt (value)) + " st", juce::dontSendNotification); });
        transposeLabelAttachment->sendInitialUpdate();

        transposeLabel.onTextChange = [this, transpose]
        {
            // Text without a number leaves the transpose as it was, and shows it again.
            if (! setTypedValue (*transpose, readTypedNumber (transposeLabel.getText())))
                transposeLabelAttachment->sendInitialUpdate();
        };
    }
}

OutputPanel::~OutputPanel() = default;

//==============================================================================
juce::String OutputPanel::noteDisplayName (int note)
{
    // A negative note shows "-". Octaves are counted so that note 24 is octave 0: note 60 gives
    // the name at index 0 and octave 3.
    if (note < 0)
        return "-";
    return noteNames[note % 12] + juce::String (note / 12 - 2);
}

float OutputPanel::meterFillForLevel (float level)
{
    // Maps a linear level to a 0..1 fill over the last 48 dB. A level of 1.0 is 0 dB and fills
    // fully, and 0.1 is -20 dB and fills 28/48, about 0.58. Zero, negative, NaN and anything below
    // -48 dB show empty.
    const auto decibels = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -48.0f) : -48.0f;
    return juce::jlimit (0.0f, 1.0f, (decibels + 48.0f) / 48.0f);
}

std::pair<int, int> OutputPanel::barAndBeat (double currentBeat, bool playing)
{
    if (! playing)
        return { 1, 1 };

    // Four beats to a bar, both counted from 1: beat 5.5 gives bar 2, beat 2. The double modulo
    // keeps negative beats in 1..4, so -1 gives beat 4, and the bar never drops below 1.
    const auto bar = juce::jmax (1, floorToInt (currentBeat / 4.0) + 1);
    const auto beat = ((floorToInt (currentBeat) % 4) + 4) % 4 + 1;
    return { bar, beat };
}

//==============================================================================
juce::Array<juce::MidiDeviceInfo> OutputPanel::listDevices()
{
    // An empty lister gives an empty list.
    return deviceLister != nullptr ? deviceLister() : juce::Array<juce::MidiDeviceInfo>();
}

void OutputPanel::refreshOutputMenu()
{
    // midiOutputs is replaced by the listing made while filling the menu. onChange is set after
    // the fill, and the fill sends no notification.
    fillOutputMenu (*outputMenu, isStandalone, processor->internalOutputActive.load(), processor->getOutputKey(), midiOutputs);
    outputMenu->onChange = [this]
    { applyOutputSelection(); };
}

void OutputPanel::fillOutputMenu (juce::ComboBox& menu, bool standalone, bool internalActive, const juce::String& key, juce::Array<juce::MidiDeviceInfo>& devices)
{
    // Cleared without notification, so a refill never calls applyOutputSelection.
    menu.clear (juce::dontSendNotification);

    if (! standalone)
        menu.addItem ("MIDI to DAW", midiToDawId);

    // Two categories, each under its own header. Each lists its sounds that have a non-empty
    // label, under menu id sound.id + 1.
    for (const auto category : { 0, 1 })
    {
        menu.getRootMenu()->addSectionHeader (soundCategoryLabel (category));
        for (const auto& sound : soundTable)
            if (sound.category == category && juce::String (sound.label).isNotEmpty())
                menu.addItem (sound.label, sound.id + 1);
    }

    devices.clear();
    if (standalone)
    {
        // A lister that throws counts as no devices, and the sound and DAW entries stay in the
        // menu.
        try
        {
            devices = listDevices();
        }
        catch (...)
        {
            devices.clear();
        }

        if (! devices.isEmpty())
        {
            menu.getRootMenu()->addSectionHeader ("MIDI");
            // Unnamed devices are left out but keep their index, so subtracting firstDeviceId from
            // a listed id still finds its entry in midiOutputs.
            for (int i = 0; i < devices.size(); ++i)
                if (devices[i].name.isNotEmpty())
                    menu.addItem (devices[i].name, firstDeviceId + i);
        }
    }

    // The selection goes through three steps, and the last match wins. First comes a default: id 1
    // in standalone mode, the DAW entry when hosted. Then the key's sound, if the internal output
    // is active. Last, a device whose identifier equals the key.
    menu.setSelectedId (standalone ? 1 : midiToDawId, juce::dontSendNotification);

    const auto sound = findSoundByKey (key);
    if (sound >= 0 && internalActive)
        menu.setSelectedId (sound + 1, juce::dontSendNotification);

    for (int i = 0; i < devices.size(); ++i)
        if (devices[i].identifier == key)
            menu.setSelectedId (firstDeviceId + i, juce::dontSendNotification);
}

// Devices are compared by identifier in order, so a reordering counts as a change. A lister that
// throws reports no change, and the menu stays as it is until a later poll succeeds.
bool OutputPanel::hasMidiOutputListChanged (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::Array<juce::MidiDeviceInfo> now;
    try
    {
        now = listDevices();
    }
    catch (...)
    {
        return false;
    }

    if (now.size() != devices.size())
        return true;

    for (int i = 0; i < now.size(); ++i)
        if (now[i].identifier != devices[i].identifier)
            return true;

    return false;
}

bool OutputPanel::refreshFromParameters()
{
    // Each update call sits before the ||, so short-circuiting never skips one.
    bool changed = levelSliderAttachment->update();
    changed = transposeSliderAttachment->update() || changed;
    if (transposeLabelAttachment != nullptr)
        changed = transposeLabelAttachment->update() || changed;

    return changed;
}

void OutputPanel::pollMidiOutputs()
{
    if (! isStandalone)
        return;

    // In standalone mode only, the device list is checked once every pollInterval (45) calls, and
    // the menu is rebuilt only when the list differs.
    if (--pollCountdown > 0)
        return;

    pollCountdown = pollInterval;
    if (hasMidiOutputListChanged (midiOutputs))
        refreshOutputMenu();
}

void OutputPanel::applyOutputSelection()
{
    const auto id = outputMenu->getSelectedId();
    juce::String key;

    // Ids 1 to 10 map back to sounds by subtracting one, and device ids are checked against the
    // current list. Any other id, including the DAW entry's 50, leaves the key empty, and it is
    // passed on as it is.
    if (id >= 1 && id <= 10)
        key = soundKeyForId (id - 1);
    else if (id >= firstDeviceId && juce::isPositiveAndBelow (id - firstDeviceId, midiOutputs.size()))
        key = midiOutputs[id - firstDeviceId].identifier;

    processor->setOutput (key);
}

//==============================================================================
void OutputPanel::resized()
{
    // Nothing to lay out until the menu exists.
    if (outputMenu == nullptr)
        return;

    const auto w = getWidth();
    const auto active = processor->internalOutputActive.load();
    // Remembered here, where the layout is made, so that paint notices any later change.
    shownInternalActive = active;
    // The transpose knob, level knob and meter (146 wide), or the transpose knob alone, centred.
    const auto b = active ? juce::jmax (0, (w - 146) / 2) : juce::jmax (0, (w - 46) / 2);

    outputMenu->setBounds (0, 0, w, 26);
    transposeSlider.setBounds (b, 34, 46, 46);
    transposeLabel.setBounds (b - 8, 90, 62, 14);

    if (active)
    {
        levelSlider.setBounds (b + 76, 34, 46, 46);
        meterArea = { b + 134, 36, 12, 42 };
    }
    // While the output is inactive, meterArea keeps its last value; it is drawn only while the
    // output is active.
    levelSlider.setVisible (active);
}

void OutputPanel::drawCaptionAndValue (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption, const juce::String& value)
{
    g.setFont (makeBoldFont (10.5f));
    g.setColour (dimTextColour);
    // The caption sits just under the control and the value below it, each 12 pixels wider than
    // the control on both sides.
    g.drawText (caption, juce::Rectangle<int> (area.getX() - 12, area.getBottom() - 2, area.getWidth() + 24, 13), juce::Justification::centred, true);

    g.setFont (makeBoldFont (12.0f));
    g.setColour (textColour);
    g.drawText (value, juce::Rectangle<int> (area.getX() - 12, area.getBottom() + 10, area.getWidth() + 24, 14), juce::Justification::centred, true);
}

void OutputPanel::paint (juce::Graphics& g)
{
    paintPanel (g, true);
}

void OutputPanel::paintWithoutCache (juce::Graphics& g)
{
    paintPanel (g, false);
}

void OutputPanel::paintPanel (juce::Graphics& g, bool useCache)
{
    // Separate atomics, read once: a paint may mix two blocks, which the next repaint corrects.
    Shown shown;
    shown.soundingNote = processor->soundingNote.load();
    shown.currentRest = processor->currentRest.load();
    shown.lastNote = processor->lastNote.load();
    shown.currentBeat = processor->currentBeat.load();
    shown.playing = processor->playing.load();
    shown.scaleB = processor->lastNoteScale.load() == 1;
    // Velocity becomes the strip's light: 127 gives 0.999, which is fully lit for the strip, and
    // 64 gives about 0.5. Anything under about 19 is raised to 0.15.
    shown.velocityLevel = juce::jlimit (0.15f, 0.999f, (float) processor->lastVelocity.load() / 127.0f);
    shown.historyCount = processor->noteHistoryCount.load();

    const auto active = processor->internalOutputActive.load();
    if (active != shownInternalActive)
    {
        shownInternalActive = active;
        // The active state changed after the last layout, so the panel is laid out again before
        // drawing, keeping the knobs and meter in step.
        resized();
    }

    if (shownInternalActive)
    {
        // The decay is per repaint; it only runs while the meter shows.
        // An infinite peak would hold the meter at full for good; NaN counts as silence.
        const auto peak = processor->outputPeak.load();
        // The meter falls by 18% each repaint unless a higher peak arrives: a peak of 1 followed
        // by silence shows 0.82, then 0.67, then 0.55.
        meterLevel = juce::jmax (meterLevel * 0.82f, std::isnan (peak) ? 0.0f : juce::jlimit (0.0f, 1.0f, peak));
        // Read straight from the level parameter and printed with "dB"; 0 when there is no such
        // parameter.
        shown.decibels = synthVolume != nullptr ? synthVolume->load() : 0.0f;
    }

    drawPanel (g, shown, useCache);
}

void OutputPanel::drawPanel (juce::Graphics& g, const Shown& shown, bool useCache)
{
    const auto w = getWidth(), h = getHeight();

    // The transpose value is left empty here because transposeLabel shows it.
    drawCaptionAndValue (g, transposeSlider.getBounds(), "TRANSPOSE", "");

    if (shownInternalActive)
    {
        drawLevelMeter (g, meterArea.toFloat(), meterFillForLevel (meterLevel));

        g.setFont (makeBoldFont (9.0f));
        g.setColour (dimTextColour);
        g.drawText ("OUT", juce::Rectangle<int> (meterArea.getX() - 4, meterArea.getBottom() + 2, meterArea.getWidth() + 8, 11), juce::Justification::centred, true);

        drawCaptionAndValue (g, levelSlider.getBounds(), "LEVEL", juce::String (shown.decibels, 1) + " dB");
    }

    const auto soundingNote = shown.soundingNote;
    // The screen starts at 108, or at the bottom edge of a shorter panel, and is 54 high.
    const auto y0 = juce::jmin (h, 108);
    const juce::Rectangle<float> screen { 0.0f, (float) y0, (float) w, 54.0f };
    const auto [bar, beat] = barAndBeat (shown.currentBeat, shown.playing);
    // The kept screen is redrawn only when a keyed value changes. The beat's fraction is left out
    // of the key because the screen shows only whole bar and beat numbers.
    drawKeptRows (g, keptScreen, screen.getSmallestIntegerContainer(), useCache, { (juce::uint32) w, (juce::uint32) soundingNote, (juce::uint32) shown.currentRest, (juce::uint32) shown.lastNote, (juce::uint32) bar, (juce::uint32) beat, shown.playing ? 1u : 0u, shown.scaleB ? 1u : 0u }, [&] (juce::Graphics& sg)
                  { drawScreenArea (sg, screen, soundingNote, shown.currentRest, shown.lastNote, shown.currentBeat, shown.playing, shown.scaleB); });

    const auto below = h - y0 - 60; // under the screen and a 6-pixel gap
    // The strip (38 high) and its 6-pixel gap take 44, which leaves at least 34 for the history's
    // 16-pixel title and its row.
    if (below < 78)
        return;

    const auto y1 = (float) (y0 + 60);
    const auto accent = shown.scaleB ? accentColourB : accentColourA;
    // Only the sounding note lights, at the velocity level. A negative note lights nothing, so the
    // cache never sees more than one lit key.
    const auto litLevel = [soundingNote, level = shown.velocityLevel] (int note)
    { return note == soundingNote ? level : 0.0f; };
    const juce::Rectangle<float> strip (0.0f, y1, (float) w, 38.0f);
    if (useCache)
        stripCache.draw (g, strip, litLevel, accent);
    else
        drawKeyboardStrip (g, strip, litLevel, accent);

    // Notes the strip cannot show point off its ends.
    const auto c = y1 + 19.0f;
    juce::Path marker;
    // The strip covers notes 21 to 108. Note 20 or below gets a triangle pointing left at the left
    // end, and 109 or above one pointing right at the right end.
    if (soundingNote >= 0 && soundingNote <= 20)
        marker.addTriangle (3.0f, c, 11.0f, c - 7.0f, 11.0f, c + 7.0f);
    else if (soundingNote >= 109)
        marker.addTriangle ((float) w - 3.0f, c, (float) w - 11.0f, c - 7.0f, (float) w - 11.0f, c + 7.0f);
    if (! marker.isEmpty())
    {
        g.setColour (accent);
        g.fillPath (marker);
    }

    // What the chips show: the count and the entries that can appear.
    const auto top = y1 + 44.0f, height = (float) (below - 44);
    // The kept history is keyed by width, height, count and up to 50 entries, newest first. A new
    // entry changes the count and so redraws the row.
    DrawingState chips { (juce::uint32) w, (juce::uint32) below, shown.historyCount };
    // Read as a 64-slot ring, with age 0 at (count - 1) % 64: a count of 70 gives slot 5 for the
    // newest entry.
    for (std::uint32_t age = 0; age < juce::jmin (shown.historyCount, (std::uint32_t) maxChips); ++age)
        chips.push_back ((juce::uint32) processor->noteHistory[(size_t) ((shown.historyCount - 1u - age) % 64u)].load());

    drawKeptRows (g, keptHistory, juce::Rectangle<float> (0.0f, top, (float) w, height).getSmallestIntegerContainer(), useCache, chips, [&] (juce::Graphics& hg)
                  { drawHistory (hg, top, height, shown.historyCount); });
}

void OutputPanel::drawKeptRows (juce::Graphics& g, KeptPixels& kept, juce::Rectangle<int> rows, bool useCache, const DrawingState& state, const std::function<void (juce::Graphics&)>& painter)
{
    // The screen and the history stay the same for several refreshes between notes. They span
    // the panel's width: clipped to their rows, the clip's ends stay where the panel's are (a
    // clip's end columns would blend soft edges differently), and their pixels are kept.
    const auto clip = g.getClipBounds();
    // Draws directly when caching is off, or when the clip stops short of the rows' left or right
    // end.
    if (! useCache || clip.getX() < rows.getX() || clip.getRight() > rows.getRight())
    {
        painter (g);
        return;
    }

    g.saveState();
    // kept.draw runs only when part of the clip lies inside the rows.
    if (g.reduceClipRegion (rows))
        kept.draw (g, rows, state, painter);
    g.restoreState();
}

void OutputPanel::drawScreenArea (juce::Graphics& g, juce::Rectangle<float> screen, int soundingNote, int currentRest, int lastNote, double currentBeat, bool playing, bool scaleB)
{
    const auto sounding = soundingNote >= 0;
    const auto accent = scaleB ? accentColourB : accentColourA;
    const auto tint = sounding ? ledColour.interpolatedWith (accent, scaleB ? 0.22f : 0.38f) : ledColour;
    const auto y0 = (int) screen.getY();

    drawScreen (g, screen, tint);
    if (sounding)
        drawRoundedOutline (g, screen, accent, 0.9f);

    // The inner area sits 10 in from each side. It splits into a right column up to 86 wide for
    // bar and beat, a lamp column up to 22 wide at the left, and the text between; on a narrow
    // screen each part shrinks to what remains.
    juce::Rectangle<int> inner (10, y0 + 4, juce::jmax (0, (int) screen.getWidth() - 20), 46);
    const auto rightColumn = inner.removeFromRight (juce::jmin (inner.getWidth(), 86));
    const auto lampColumn = inner.removeFromLeft (juce::jmin (inner.getWidth(), 22));
    const auto textArea = inner;

    g.setColour (sounding ? playColour : playColour.withAlpha (0.22f));
    g.fillEllipse ((float) (lampColumn.getX() + (lampColumn.getWidth() - 11) / 2), (float) (y0 + 21), 11.0f, 11.0f);

    // Three cases: a sounding note glows in the accent colour, or else a rest shows its length
    // name, or else the last note shows dimmed ("-" when negative).
    if (sounding)
    {
        g.setFont (makeBoldFont (30.0f));
        drawGlowText (g, noteDisplayName (soundingNote), textArea, juce::Justification::centredLeft, accent.brighter (0.35f), 7);
    }
    else if (currentRest >= 0)
    {
        g.setFont (makeFont (20.0f).italicised());
        g.setColour (ledColour.withAlpha (0.4f));
        g.drawText ("rest " + restLengthNames[currentRest], textArea, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setFont (makeBoldFont (30.0f));
        g.setColour (ledColour.withAlpha (0.22f));
        g.drawText (noteDisplayName (lastNote), textArea, juce::Justification::centredLeft, true);
    }

    // The glass goes over the note text but under the bar and beat.
    drawScreenGlass (g, screen);

    const auto [bar, beat] = barAndBeat (currentBeat, playing);
    auto column = rightColumn;
    g.setFont (makeBoldFont (12.0f));
    g.setColour (ledColour.withAlpha (playing ? 0.85f : 0.4f));
    g.drawText ("BAR " + juce::String (bar), column.removeFromTop (23), juce::Justification::centredRight, true);
    g.drawText ("BEAT " + juce::String (beat), column.removeFromTop (23), juce::Justification::centredRight, true);
}

void OutputPanel::drawHistory (juce::Graphics& g, float top, float height, std::uint32_t count)
{
    const auto w = (float) getWidth();

    g.setFont (makeBoldFont (11.0f));
    g.setColour (dimTextColour);
    g.drawText ("HISTORY", juce::Rectangle<float> (0.0f, top, w, juce::jmin (height, 16.0f)), juce::Justification::centredLeft, true);

    const auto rowY = top + 16.0f;
    const auto rowHeight = juce::jmin (height - 16.0f, 28.0f);
    const auto font = makeBoldFont (17.0f);
    g.setFont (font);

    // The newest entry at the right; older ones leftwards while whole chips fit.
    const auto shown = (int) juce::jmin (count, (std::uint32_t) maxChips);
    // Chips are placed right to left, starting from the panel's right edge.
    auto x = w;

    for (int age = 0; age < shown; ++age)
    {
        const auto entry = processor->noteHistory[(size_t) ((count - 1u - (std::uint32_t) age) % 64u)].load();
        // The entry's bits as read here: the low 8 bits hold a note or rest index, 0x100 picks
        // scale B's colour, 0x200 marks a rest, and bits 10 to 16 hold a velocity.
        const auto isRest = (entry & 0x200) != 0;
        const auto value = entry & 0xff;
        const auto text = isRest ? "(" + restLengthNames[value] + ")" : noteDisplayName (value);
        const auto textWidth = font.getStringWidthFloat (text);

        // Each chip takes its text width plus 16 for a note, which leaves room for the velocity
        // bar, or plus 10 for a rest. The first chip that would cross the left edge ends the row.
        x -= textWidth + (isRest ? 10.0f : 16.0f);
        if (x < 0.0f)
            break;

        // Older chips fade by 0.06 per step, down to 0.35 from age 11 on, and rests get 55% of
        // that. Age 5 gives 0.7, and a rest of that age gives 0.385.
        const auto alpha = juce::jmax (0.35f, 1.0f - 0.06f * (float) age) * (isRest ? 0.55f : 1.0f);
        const auto colour = ((entry & 0x100) != 0 ? accentColourB : accentColourA).withAlpha (alpha);
        g.setColour (colour);
        g.drawText (text, juce::Rectangle<float> (x, rowY, textWidth + 2.0f, rowHeight), juce::Justification::centredLeft, true);

        if (! isRest)
        {
            const auto velocity = (entry >> 10) & 0x7f;
            const juce::Rectangle<float> track (x + textWidth + 4.0f, rowY + 3.0f, 3.0f, rowHeight - 6.0f);
            g.setColour (colour.withAlpha (0.22f * alpha));
            g.fillRect (track);
            // The bar fills from the bottom in proportion to velocity, and is at least 2 pixels:
            // velocity 127 fills the track, and 0 shows the 2-pixel stub.
            const auto filled = juce::jmax (2.0f, track.getHeight() * (float) velocity / 127.0f);
            g.setColour (colour);
            g.fillRect (track.withTop (track.getBottom() - filled));
        }
    }
}
} // namespace ui
