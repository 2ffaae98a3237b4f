/*
 * Paints the editor's main view. Unchanging parts go through viewCache: the panel, logo, title and
 * section plates in a layer rebuilt with the size, the lamp and the passive knobs as patches over
 * it, and captions as kept text. Parts that change are drawn on top: accent bars that follow
 * sectionAlpha, button lights, status text and knob readouts. Each section is skipped when the
 * clip misses it, so a partial repaint only redraws what it reaches. drawOverLayer patches are
 * drawn before any text in the same area, because each patch holds only layer pixels.
 */
#include "editor/OrvoAudioProcessorEditor.h"

#include "engine/Parameters.h"
#include "resources/UiResources.h"
#include "ui/DrawingPrimitives.h"
#include "ui/Fonts.h"
#include "ui/KeyFaceAndKnob.h"
#include "ui/Logo.h"
#include "ui/Palette.h"

namespace
{
const juce::Colour sectionCaptionColour { 0xffc2c5d0 };
const juce::Colour playingTextColour { 0xff9fe6b6 };
const juce::Colour stoppedTextColour { 0xff7f8496 };

// The colour with its own alpha scaled by a.
juce::Colour withAlphaTimes (juce::Colour c, float a)
{
    // The scaled alpha is rounded and clamped. For example, alpha 200 with a = 0.5 gives 100, and
    // any product above 255 stays at 255.
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) c.getAlpha() * a)));
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification)
{
    g.drawText (text, area.toFloat(), justification, true);
}

const juce::Image& logoImage()
{
    // The function-local static decodes the logo once on first use and hands out the same image
    // afterwards.
    static const juce::Image logo = juce::ImageCache::getFromMemory (UiResources::logo_png, UiResources::logo_pngSize);
    return logo;
}

// Plate, screws and caption of a section; the accent bar is drawn on its own (it follows the
// dimming, the rest never changes for a given size).
void drawSectionPlate (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption, bool accented)
{
    const auto r = area.toFloat();
    ui::drawPanel (g, r, 10.0f, true);
    ui::drawScrew (g, { r.getX() + 10.0f, r.getY() + 10.0f }, 42.0f, 10.0f);
    ui::drawScrew (g, { r.getRight() - 10.0f, r.getY() + 10.0f }, -20.0f, 10.0f);

    // Accented plates start their caption 50 px in, clear of the accent bar, which runs from x +
    // 22 to x + 42.
    const auto captionX = (int) (r.getX() + (accented ? 50.0f : 22.0f));
    g.setFont (ui::makeBoldFont (15.5f));
    ui::drawShadowedText (g, caption, { captionX, area.getY() + 7, area.getWidth(), 18 }, juce::Justification::centredLeft, sectionCaptionColour);
}

// The knob's own value text, as its value label would show it.
juce::String valueText (const juce::Slider& knob)
{
    const auto value = knob.getValue();
    // Without a textFromValueFunction, the raw double is shown as juce::String formats it.
    return knob.textFromValueFunction != nullptr ? knob.textFromValueFunction (value) : juce::String (value);
}

void drawSectionAccent (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent, float alpha)
{
    g.setColour (withAlphaTimes (accent, alpha));
    g.fillRoundedRectangle ({ (float) area.getX() + 22.0f, (float) area.getY() + 13.0f, 20.0f, 4.0f }, 2.0f);
}
} // namespace

void OrvoAudioProcessorEditor::drawControlCaption (juce::Graphics& g, float alpha, const juce::Slider& knob, const juce::String& caption)
{
    const auto k = knob.getBounds();
    // The caption box is 40 px wider than the knob, overlaps its bottom by 2 px, and fades with
    // the section's alpha.
    viewCache.drawText (g, caption, { k.getX() - 20, k.getBottom() - 2, k.getWidth() + 40, 13 }, juce::Justification::centred, ui::makeBoldFont (10.5f), withAlphaTimes (ui::dimTextColour, alpha));
}

void OrvoAudioProcessorEditor::drawTimingReadout (juce::Graphics& g, const juce::Slider& syncKnob, const juce::Slider& freeKnob, int mode, const juce::String& caption, int randomIndex)
{
    // Any mode other than 0 places the readout under the free knob's bounds, including mode 2.
    const auto k = (mode != 0 ? freeKnob : syncKnob).getBounds();
    const auto cx = k.getX() + k.getWidth() / 2;
    const auto bottom = k.getY() + k.getHeight();
    const juce::Rectangle<int> captionArea { cx - 60, bottom + 2, 120, 14 };
    // The value text sits 16 px below the knob, just under the caption, which is 2 px below it.
    const auto valueArea = timingReadoutTextArea (k);

    if (mode == 2)
    {
        // Both knobs are hidden: a passive knob (drawPassiveKnob) shows the generator's last pick.
        viewCache.drawText (g, "NOW", captionArea, juce::Justification::centred, ui::makeBoldFont (11.0f), ui::dimTextColour);
        // A negative index means no pick yet and shows "-".
        viewCache.drawText (g, randomIndex < 0 ? juce::String ("-") : randomDivisionNames[randomIndex] + " note", valueArea, juce::Justification::centred, ui::makeBoldFont (15.0f), ui::textColour);
    }
    else
    {
        viewCache.drawText (g, caption, captionArea, juce::Justification::centred, ui::makeBoldFont (11.0f), ui::dimTextColour);

        // In Free mode the knob's value label stands in that place.
        if (mode == 0)
        {
            viewCache.drawText (g, valueText (syncKnob), valueArea, juce::Justification::centred, ui::makeBoldFont (15.0f), ui::textColour);
        }
    }

    g.setColour (ui::dimTextColour);
}

juce::Rectangle<int> OrvoAudioProcessorEditor::timingReadoutTextArea (juce::Rectangle<int> knobBounds)
{
    return { knobBounds.getCentreX() - 60, knobBounds.getBottom() + 16, 120, 18 };
}

juce::Rectangle<int> OrvoAudioProcessorEditor::passiveKnobArea (juce::Rectangle<int> knobBounds) const
{
    // Wide enough for the value arc's glow.
    return knobBounds.expanded (20).getIntersection (timingArea);
}

void OrvoAudioProcessorEditor::drawPassiveKnob (juce::Graphics& g, const juce::Slider& knob, int randomIndex)
{
    const auto k = knob.getBounds();
    const auto area = passiveKnobArea (k);
    // Nothing is built or drawn when the repaint does not reach the knob's area.
    if (! g.clipRegionIntersects (area))
        return;

    // One picture per pick, over the plate.
    const auto v = randomIndex < 0 ? 0.0f : (float) randomIndex / (float) (randomDivisionNames.size() - 1);
    // The patch is keyed by randomIndex, so each pick is rendered once. The value spreads the
    // picks over 0 to 1; for example, index 2 of 5 names gives 0.5. A negative index shows 0.
    viewCache.drawOverLayer (g, area, randomIndex, [&] (juce::Graphics& lg)
                             { ui::drawKnob (lg, k.toFloat(), v, ui::textColour.withAlpha ((juce::uint8) 0x73), false); });
}

void OrvoAudioProcessorEditor::paintMainView (juce::Graphics& g)
{
    const auto viewBounds = mainView.getLocalBounds();
    const auto fx = freezeButton.getX();
    // The title needs fx >= 300 and the status text needs fx >= 360. Since freezeButton is at W -
    // 552, this means widths of at least 852 and 912. At the minimum width of 736, fx = 184, so
    // the lamp is at x 124 with neither title nor status.
    const auto lampX = fx >= 300 ? 288 : 124;

    // The panel, logo, title and the plates with their screws and captions change only with the
    // size; the accent bars of the scale plates follow the dimming and are drawn afterwards.
    viewCache.drawLayer (g, mainView, [&] (juce::Graphics& lg)
                         {
        // The editor's own background, which the panel's round corners leave showing.
        lg.fillAll (editor::windowBackground);
        ui::drawPanel (lg, viewBounds.toFloat(), 16.0f, false);
        ui::drawLogo (lg, logoImage(), { 20, 12, 87, 34 });

        if (fx >= 300)
        {
            lg.setColour (ui::dimTextColour);
            lg.setFont (ui::makeFont (14.0f));
            drawText (lg, "Orvonic Scale Vantor", { 118, 16, 150, 28 }, juce::Justification::centredLeft);
        }

        drawSectionPlate (lg, scaleSectionA, "SCALE A", true);
        drawSectionPlate (lg, scaleSectionB, "SCALE B", true);
        drawSectionPlate (lg, timingArea, "TIMING", false);
        drawSectionPlate (lg, morphArea, "SCALE MORPH", false);
        drawSectionPlate (lg, outputArea, "OUTPUT", false);
        drawSectionPlate (lg, presetsArea, "PRESETS", false); });

    // The flag is read once, so the lamp and the status text agree within one paint. Its 0 or 1
    // also keys the lamp's patch.
    const auto playing = processorRef.playing.load();
    // The lamp and its glow, kept lit and unlit over the panel.
    viewCache.drawOverLayer (g, { lampX - 20, 10, 40, 40 }, playing ? 1 : 0, [&] (juce::Graphics& lg)
                             { ui::drawLed (lg, { (float) lampX, 30.0f }, playing ? 1.0f : 0.0f, ui::playColour, 10.0f); });

    if (fx >= 360)
    {
        // The status width is held to the space before the freeze button, at most 90 px. At fx =
        // 360 it is 360 - 288 - 17 = 55.
        const auto w = juce::jmin (fx - lampX - 17, 90);
        const juce::String status (playing ? "PLAYING" : "STOPPED");
        g.setFont (ui::makeBoldFont (11.0f));
        ui::drawShadowedText (g, status, { lampX + 11, 16, w, 28 }, juce::Justification::centredLeft, playing ? playingTextColour : stoppedTextColour);
    }

    // Partial repaints (the refresh's) skip what lies outside them.
    const auto shows = [&g] (juce::Rectangle<int> area)
    { return g.clipRegionIntersects (area); };

    if (shows (scaleSectionA))
        drawSectionAccent (g, scaleSectionA, ui::accentColourA, sectionAlpha[0]);
    if (shows (scaleSectionB))
        drawSectionAccent (g, scaleSectionB, ui::accentColourB, sectionAlpha[1]);

    // The light each lit button throws on the panel around it.
    const auto light = [&] (const juce::Component& button, juce::Colour colour, float level)
    {
        // An 18 px margin around the button covers its glow; buttons whose glow the repaint misses
        // are skipped.
        if (g.clipRegionIntersects (button.getBounds().expanded (18)))
            viewCache.drawButtonLight (g, button, colour, level);
    };

    light (freezeButton, freezeButton.findColour (juce::TextButton::buttonOnColourId), ui::getLitAmount (freezeButton));
    light (autoSweepButton, ui::morphColour, ui::getLitAmount (autoSweepButton));

    // The transport light is either fully on or off, by its toggle state, rather than following
    // getLitAmount.
    if (transportButton.isVisible())
        light (transportButton, ui::playColour, transportButton.getToggleState() ? 1.0f : 0.0f);

    // Lit preset buttons glow at 80 % of their lit amount.
    for (const auto& button : presetButtons)
        light (*button, ui::textColour, 0.8f * ui::getLitAmount (*button));

    // The captions follow rangeKnobs' order: scale A's four knobs at 0 to 3, then scale B's at 4
    // to 7.
    static const char* const knobCaptions[] = { "OCT LO", "OCT HI", "VEL LO", "VEL HI" };

    for (int scale = 0; scale < 2; ++scale)
    {
        const auto& s = scale == 0 ? scaleSectionA : scaleSectionB;
        const auto a = sectionAlpha[scale];

        if (! shows (s))
            continue;

        const auto captionColour = withAlphaTimes (ui::dimTextColour, a);
        // These boxes line up with layoutScaleSection's rest row at bottom - 126. RESTS fills the
        // 44 px left of the rest selector. ROOT is right-aligned to end 4 px before the root box.
        viewCache.drawText (g, "RESTS", { s.getX() + 12, s.getBottom() - 126, 40, 26 }, juce::Justification::centredLeft, ui::makeBoldFont (13.0f), captionColour);
        viewCache.drawText (g, "ROOT", { s.getX() + s.getWidth() - 114, s.getBottom() - 126, 40, 26 }, juce::Justification::centredRight, ui::makeBoldFont (13.0f), captionColour);

        for (int k = 0; k < 4; ++k)
            drawControlCaption (g, a, rangeKnobs[(size_t) (scale * 4 + k)], knobCaptions[k]);
    }

    if (shows (timingArea))
    {
        // The passive knobs first: each is a picture over the plate alone.
        if ((int) shown.intervalMode.load() == 2)
            drawPassiveKnob (g, intervalSyncKnob, processorRef.randomIntervalIndex.load());
        if ((int) shown.lengthMode.load() == 2)
            drawPassiveKnob (g, lengthSyncKnob, processorRef.randomLengthIndex.load());

        // Each mode caption sits above its selector row: 12 px above the rate row and 18 px above
        // the length row.
        viewCache.drawText (g, "RATE MODE", { timingArea.getX() + 12, intervalRowY - 12, 120, 14 }, juce::Justification::centredLeft, ui::makeBoldFont (11.0f), ui::dimTextColour);
        viewCache.drawText (g, "LENGTH MODE", { timingArea.getX() + 12, lengthRowY - 18, 120, 14 }, juce::Justification::centredLeft, ui::makeBoldFont (11.0f), ui::dimTextColour);

        drawTimingReadout (g, intervalSyncKnob, intervalFreeKnob, (int) shown.intervalMode.load(), "NOTE RATE", processorRef.randomIntervalIndex.load());
        drawTimingReadout (g, lengthSyncKnob, lengthFreeKnob, (int) shown.lengthMode.load(), "NOTE LENGTH", processorRef.randomLengthIndex.load());
    }

    if (! shows (morphArea))
        return;

    // The bars and seconds knobs share one place; the caption follows whichever is visible.
    const auto barsShown = sweepBarsKnob.isVisible();
    const auto k = (barsShown ? sweepBarsKnob : sweepTimeKnob).getBounds();
    viewCache.drawText (g, "SWEEP DURATION", { k.getX() - 40, k.getBottom() - 2, k.getWidth() + 80, 13 }, juce::Justification::centred, ui::makeBoldFont (11.0f), ui::dimTextColour);

    // Only the bars knob gets a readout drawn here.
    if (barsShown)
    {
        viewCache.drawText (g, valueText (sweepBarsKnob), { k.getX() - 24, k.getBottom() + 10, k.getWidth() + 48, 14 }, juce::Justification::centred, ui::makeBoldFont (13.0f), ui::textColour);
    }

    const auto& m = morphArea;
    viewCache.drawText (g, "MORPH MODE", { m.getX() + 12, m.getY() + 196, 130, 12 }, juce::Justification::centredLeft, ui::makeBoldFont (11.0f), ui::dimTextColour);

    // The curve caption is drawn only when the layout left the curve selector visible, which needs
    // a bottom row of at least 296 px.
    if (curveSelector.isVisible())
        viewCache.drawText (g, "MORPH CURVE", { m.getX() + 12, m.getY() + 240, 130, 12 }, juce::Justification::centredLeft, ui::makeBoldFont (11.0f), ui::dimTextColour);
}
