#include "ui/MorphBar.h"

#include "ui/Fonts.h"
#include "ui/Geometry.h"
#include "ui/Gradients.h"
#include "ui/Palette.h"

#include <cmath>

namespace ui
{
namespace
{
    // White text over two dark copies below it, as if pressed into the bar: part 0 and 1 the
    // copies, 2 the text.
    void drawEmbossedPart (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification, int part)
    {
        const auto r = area.toNearestInt();
        const float alphas[] = { 0.55f, 0.85f, 1.0f };
        g.setColour ((part == 2 ? juce::Colours::white : juce::Colours::black).withAlpha (alphas[part]));
        g.drawText (text, r.translated (0, 2 - part), justification, true);
    }

    void drawEmbossedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification)
    {
        for (int part = 0; part < 3; ++part)
            drawEmbossedPart (g, text, area, justification, part);
    }
} // namespace

MorphBar::MorphBar (OrvoAudioProcessor& p) :
    processor (&p),
    autoSweep (p.parameters.getRawParameterValue ("autoSweep")),
    positionAttachment (*p.parameters.getParameter ("morphPos"), [this] (float value)
                        { position = value; })
{
    positionAttachment.sendInitialUpdate();
}

MorphBar::~MorphBar()
{
    // A window closed in the middle of a drag must not leave the host's gesture open.
    if (dragging && ! seeking)
        positionAttachment.endGesture();
}

bool MorphBar::isSweeping() const
{
    return autoSweep != nullptr && autoSweep->load() > 0.5f;
}

float MorphBar::positionFromX (float x) const
{
    const auto value = x * 100.0f / (float) getWidth();
    // Also catches the NaN of a bar of no width.
    if (! (value >= 0.0f))
        return 0.0f;
    return juce::jmin (100.0f, value);
}

void MorphBar::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        showControllerMenu();
        return;
    }

    // A second pointer (pen or touch) pressed during a drag opens no second gesture.
    if (dragging)
        return;

    dragging = true;
    dragSource = e.source.getIndex();
    seeking = isSweeping();
    const auto v = positionFromX (e.position.x);

    if (seeking)
    {
        processor->sweepSeekRequest.exchange (v);
    }
    else
    {
        positionAttachment.beginGesture();
        positionAttachment.setValueAsPartOfGesture (v);
        repaint();
    }
}

void MorphBar::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || e.source.getIndex() != dragSource)
        return;

    // The mode chosen at the press holds for the whole drag.
    const auto v = positionFromX (e.position.x);
    if (seeking)
        processor->sweepSeekRequest.exchange (v);
    else
    {
        positionAttachment.setValueAsPartOfGesture (v);
        repaint();
    }
}

void MorphBar::mouseUp (const juce::MouseEvent& e)
{
    if (dragging && e.source.getIndex() != dragSource)
        return;

    if (dragging && ! seeking)
        positionAttachment.endGesture();

    dragging = false;
    seeking = false;
}

juce::PopupMenu MorphBar::createControllerMenu() const
{
    const auto learned = processor->morphCC.load();
    const auto armed = processor->ccLearnArmed.load();

    juce::PopupMenu menu;
    if (armed)
    {
        menu.addItem (1, "Waiting for a CC... (move a knob on your controller)", false, false);
    }
    else
    {
        auto* p = processor;
        menu.addItem ("Learn MIDI CC", [p]
                      { p->ccLearnArmed.exchange (true); });
    }

    if (learned >= 0)
    {
        auto* p = processor;
        menu.addItem ("Forget CC " + juce::String (learned), [p]
                      { p->morphCC.exchange (-1); });
    }

    return menu;
}

void MorphBar::showControllerMenu()
{
    // The items' actions do the work when chosen; there is nothing to do on completion.
    createControllerMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

void MorphBar::paint (juce::Graphics& g)
{
    const auto shown = isSweeping() ? (float) processor->morphDisplay.load() : position;
    // NaN compares false both ways and would pass a plain clamp.
    const auto pos = std::isnan (shown) ? 0.0f : juce::jlimit (0.0f, 100.0f, shown);
    keptBar.draw (g, getLocalBounds(), { stateWord (pos), (juce::uint32) getWidth(), (juce::uint32) getHeight() }, [this, pos] (juce::Graphics& bg)
                  { paintAt (bg, pos); });
}

void MorphBar::paintAt (juce::Graphics& g, float pos)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    keptWell.draw (g, getLocalBounds(), { (juce::uint32) getWidth(), (juce::uint32) getHeight() }, [w, h] (juce::Graphics& wg)
                   { drawInsetWell (wg, { 0.0f, 0.0f, w, h }, 8.0f); });

    const auto fillX = w * pos / 100.0f;
    const auto outline = roundedRectPath ({ 0.0f, 0.0f, w, h }, 8.0f);

    if (fillX > 1.5f)
    {
        g.saveState();
        g.reduceClipRegion (outline);
        const juce::Rectangle<float> fill (0.0f, 0.0f, fillX, h);
        g.setGradientFill (linearGradient (accentColourA, { 0.0f, 0.0f }, accentColourB, { fillX, 0.0f }));
        g.fillRect (fill);

        auto gloss = linearGradient (juce::Colours::white.withAlpha (0.35f), { 0.0f, 0.0f }, juce::Colours::black.withAlpha (0.25f), { 0.0f, h });
        gloss.addColour (0.45, clearWhite);
        g.setGradientFill (gloss);
        g.fillRect (fill);
        g.restoreState();
    }

    // The thumb stays whole inside the bar at both ends.
    const auto tx = fillX < 2.0f ? 2.0f : juce::jmin (w - 2.0f, fillX);
    const juce::Rectangle<float> thumb (tx - 1.5f, 1.0f, 3.0f, h - 2.0f);
    g.saveState();
    g.reduceClipRegion (outline);
    const auto thumbPath = roundedRectPath (thumb, 2.0f);
    // The glow at the nearest whole unit, so that a moving thumb moves its kept glow rather than
    // blurring it again (less than half a unit off in an 8-unit blur).
    auto glowPath = thumbPath;
    glowPath.applyTransform (juce::AffineTransform::translation (std::round (tx) - tx, 0.0f));
    thumbGlow.draw (g, glowPath, morphColour.withAlpha (0.7f), 8);

    auto thumbFill = linearGradient (morphColour.interpolatedWith (juce::Colours::white, 0.12f),
                                     { tx - 1.5f, 1.0f },
                                     morphColour.interpolatedWith (juce::Colours::black, 0.34f),
                                     { tx - 1.5f, h - 1.0f });
    thumbFill.addColour (0.55, morphColour);
    g.setGradientFill (thumbFill);
    g.fillPath (thumbPath);

    if (fillX > 4.0f && fillX < w - 4.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawRoundedRectangle ({ tx - 2.0f, 0.5f, 4.0f, juce::jmax (h - 1.0f, 0.0f) }, 2.0f, 1.0f);
    }
    g.restoreState();

    g.setFont (makeBoldFont (17.0f));
    drawEmbossedText (g, juce::String ((double) pos, 1) + "%", { 0.0f, 0.0f, w, h }, juce::Justification::centred);

    const juce::Rectangle<float> ends (10.0f, 0.0f, juce::jmax (w - 20.0f, 0.0f), juce::jmax (h, 0.0f));
    keptEnds.draw (g, getLocalBounds(), { (juce::uint32) getWidth(), (juce::uint32) getHeight() }, 6, [&ends] (juce::Graphics& eg, int part)
                   {
                       eg.setFont (makeBoldFont (20.0f));
                       drawEmbossedPart (eg, part < 3 ? "A" : "B", ends, part < 3 ? juce::Justification::centredLeft : juce::Justification::centredRight, part % 3); });
}
} // namespace ui
