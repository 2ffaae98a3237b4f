/*
 * Paints JUCE's standard widgets in the hardware look, using the shared drawing routines and
 * palette, and makes the embedded interface font the default sans-serif typeface when its bytes
 * pass a structural check first. Key faces pass through a pixel cache keyed on size, light level,
 * accent and pointer state, so repeated repaints copy pixels instead of redrawing. Linear sliders
 * split on component ID: the one named "bpm" becomes a glowing tempo readout, and every other one
 * becomes a lit bar with a round thumb. A single shared instance is made on the first request and
 * released at program exit.
 */
#include "ui/HardwareLookAndFeel.h"

#include "resources/UiResources.h"
#include "ui/DrawingPrimitives.h"
#include "ui/Fonts.h"
#include "ui/Geometry.h"
#include "ui/Gradients.h"
#include "ui/KeyFaceAndKnob.h"
#include "ui/Palette.h"
#include "ui/Screens.h"
#include "ui/render/KeptPixels.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

namespace ui
{
namespace
{
    // Whether data is laid out as a TrueType or OpenType font whose tables all lie inside it. The
    // FreeType path of JUCE 7 crashes on data it cannot open, so nothing else may reach it.
    bool looksLikeFontData (const void* data, size_t size)
    {
        // The 12-byte header, whose version word and table count are read below, must be present
        // before any read.
        if (data == nullptr || size < 12)
            return false;

        const auto* bytes = static_cast<const juce::uint8*> (data);
        // Big-endian reads, as font files store them; read32 joins two 16-bit reads, so bytes 00
        // 01 00 00 at offset 0 read as 0x00010000.
        auto read16 = [bytes] (size_t at)
        { return (juce::uint32) ((bytes[at] << 8) | bytes[at + 1]); };
        auto read32 = [&read16] (size_t at)
        { return (read16 (at) << 16) | read16 (at + 2); };

        const auto version = read32 (0);
        // Only the three version words listed here pass; any other leading word refuses the data.
        if (version != 0x00010000 && version != 0x74727565 /* true */ && version != 0x4f54544f /* OTTO */)
            return false;

        const auto numTables = (size_t) read16 (4);
        // Each table record takes 16 bytes after the 12-byte header, so 3 tables need at least 12
        // + 48 = 60 bytes; a count of zero is refused outright.
        if (numTables == 0 || 12 + 16 * numTables > size)
            return false;

        std::set<juce::uint32> tags;
        for (size_t i = 0; i < numTables; ++i)
        {
            const auto record = 12 + 16 * i;
            // The offset at record + 8 and the length at record + 12 are summed in 64 bits so that
            // two large 32-bit values cannot wrap past the check; one table ending beyond the data
            // rejects the whole font.
            if ((juce::uint64) read32 (record + 8) + read32 (record + 12) > size)
                return false;

            // The first four bytes of a record are its tag; the set keeps each tag once however
            // often it repeats.
            tags.insert (read32 (record));
        }

        auto has = [&tags] (const char* tag)
        { return tags.count (juce::ByteOrder::bigEndianInt (tag)) > 0; };
        // The tables every outline font needs, plus either glyf with loca or CFF outlines.
        return has ("cmap") && has ("head") && has ("hhea") && has ("hmtx") && has ("maxp")
               && ((has ("glyf") && has ("loca")) || has ("CFF "));
    }

    // Null when the data is no usable font.
    juce::Typeface::Ptr createInterfaceTypeface (const void* data, size_t size)
    {
        // The structural check comes first, so createSystemTypefaceFor only ever sees data with a
        // complete table directory.
        if (! looksLikeFontData (data, size))
            return nullptr;

        auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
        // A typeface without a name is refused too, so the default typeface is only replaced by
        // one that actually loaded.
        if (typeface == nullptr || typeface->getName().isEmpty())
            return nullptr;

        return typeface;
    }

    void drawTempoScreen (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider)
    {
        const juce::Rectangle<float> area ((float) x, (float) y, (float) width, (float) height);
        drawScreen (g, area, ledColour);

        // Dimmed to alpha 140 of 255 while the slider is disabled.
        const auto digitColour = ledColour.brighter (0.35f).withAlpha ((juce::uint8) (slider.isEnabled() ? 255 : 140));
        // Whatever follows the first space in the slider's text is dropped; BPM is drawn
        // separately in the small font.
        const auto number = slider.getTextFromValue (slider.getValue()).upToFirstOccurrenceOf (" ", false, false);

        const auto bigFont = makeBoldFont (18.0f);
        const auto smallFont = makeBoldFont (10.0f);
        const auto wn = bigFont.getStringWidthFloat (number);
        const auto wu = smallFont.getStringWidthFloat ("BPM");

        // Number, a 4-pixel gap and BPM are centred as one block: width 100 at x 0 with wn 30 and
        // wu 20 gives left = 50 - 27 = 23.
        const auto left = (int) ((float) x + (float) width / 2.0f - (wn + 4.0f + wu) / 2.0f);
        const auto top = y;
        const auto h = height;

        g.setFont (bigFont);
        // The number's box is 2 pixels wider than the text and stops 4 above the bottom, leaving
        // room for the track.
        drawGlowText (g, number, { left, top, juce::jmax (0, (int) wn + 2), juce::jmax (0, h - 4) }, juce::Justification::centredLeft, digitColour, 4);

        g.setFont (smallFont);
        // BPM is drawn at 0.8 of the digits' alpha: 255 gives 204, and 140 gives 112.
        g.setColour (digitColour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) digitColour.getAlpha() * 0.8f))));
        g.drawText ("BPM",
                    juce::Rectangle<int> (left + (int) wn + 4, top, juce::jmax (0, (int) wu + 2), juce::jmax (0, h - 5)).toFloat(),
                    juce::Justification::bottomLeft,
                    true);

        const auto range = slider.getMaximum() - slider.getMinimum();
        // Position along the range as 0..1, e.g. 160 on 20..300 gives 140 / 280 = 0.5; the divisor
        // is at least 1, so a zero range gives 0 rather than a division by zero.
        const auto proportion = (float) ((slider.getValue() - slider.getMinimum()) / juce::jmax (1.0, range));
        const auto trackY = (float) (y + height - 5);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle ((float) x + 5.0f, trackY, (float) width - 10.0f, 2.0f, 1.0f);
        g.setColour (digitColour);
        // The lit part never drops below 2 pixels, so the minimum value still shows a mark.
        g.fillRoundedRectangle ((float) x + 5.0f, trackY, juce::jmax (2.0f, ((float) width - 10.0f) * proportion), 2.0f, 1.0f);

        // The glass goes last so that it lies over the digits and the track.
        drawScreenGlass (g, area);
    }

    void drawBarSlider (juce::Graphics& g, int x, int width, float cy, float sliderPos, juce::Slider& slider)
    {
        const auto left = (float) x, w = (float) width;
        drawInsetWell (g, { left, cy - 3.0f, w, 6.0f }, 3.0f);

        auto fill = slider.findColour (juce::Slider::trackColourId);
        // A nearly transparent track colour (alpha under 40) is replaced by the LED colour, so the
        // fill always shows.
        if (fill.getAlpha() < 40)
            fill = ledColour;

        // The thumb is held on the bar, and run is the lit length from the bar's left end.
        const auto px = juce::jlimit (left, left + w, sliderPos);
        const auto run = juce::jmax (0.0f, px - left);

        // A halo at 0.35 alpha, one pixel taller above and below, goes first, then the solid fill
        // over it.
        g.setColour (fill.withAlpha (0.35f));
        g.fillRoundedRectangle (left, cy - 4.0f, run, 8.0f, 3.5f);
        g.setColour (fill);
        g.fillRoundedRectangle (left, cy - 3.0f, run, 6.0f, 3.0f);

        // The thumb is a 15-pixel disc centred on px, shaded from top to bottom, with a light rim
        // inset by half a pixel.
        g.setGradientFill (linearGradient (juce::Colour (0xff4a4d55), { px, cy - 7.5f }, juce::Colour (0xff131418), { px, cy + 7.5f }));
        g.fillEllipse (px - 7.5f, cy - 7.5f, 15.0f, 15.0f);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawEllipse (px - 7.0f, cy - 7.0f, 14.0f, 14.0f, 1.0f);
    }

    std::unique_ptr<HardwareLookAndFeel>& instanceHolder()
    {
        // Owns the shared look-and-feel; as a function-local static it exists before its first
        // use.
        static std::unique_ptr<HardwareLookAndFeel> holder;
        return holder;
    }

    void destroyHardwareLookAndFeel()
    {
        // Registered with atexit by getHardwareLookAndFeel, so the shared instance is released at
        // program exit.
        instanceHolder().reset();
    }
} // namespace

// Delegates to the data constructor with the embedded interface font.
HardwareLookAndFeel::HardwareLookAndFeel() :
    HardwareLookAndFeel (UiResources::SpaceGroteskMedium_ttf, (size_t) UiResources::SpaceGroteskMedium_ttfSize)
{
}

HardwareLookAndFeel::HardwareLookAndFeel (const void* fontData, size_t fontDataSize)
{
    // Colours the drawing methods read through findColour, so they apply unless a component sets
    // its own.
    setColour (juce::TextButton::buttonOnColourId, ledColour);
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffc0c4d0));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xff07120d));
    setColour (juce::ToggleButton::textColourId, juce::Colour (0xffaeb2c0));
    setColour (juce::ToggleButton::tickColourId, ledColour);

    // Only a typeface that passed both checks replaces the default sans-serif one; otherwise the
    // default stays as it was.
    if (auto typeface = createInterfaceTypeface (fontData, fontDataSize))
        setDefaultSansSerifTypeface (typeface);
}

HardwareLookAndFeel::~HardwareLookAndFeel() = default;

void HardwareLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    // Every key of the window is painted again whenever the refresh repaints the area it sits in:
    // a face drawn once for a light level is copied from then on (the window's keys, each at its
    // resting levels and those its fades pass).
    static KeptPixels kept (48);

    const auto lit = getLitAmount (button);
    const auto accent = button.findColour (juce::TextButton::buttonOnColourId);
    // The key holds everything the face depends on: size, light level through stateWord, accent
    // colour and the hover and press flags, so two keys alike in all of these share one kept face.
    const DrawingState state { (juce::uint32) button.getWidth(), (juce::uint32) button.getHeight(), stateWord (lit), accent.getARGB(), highlighted ? 1u : 0u, down ? 1u : 0u };
    kept.draw (g, button.getLocalBounds(), state, [&] (juce::Graphics& kg)
               { drawButtonFace (kg, button.getLocalBounds().toFloat(), lit, accent, highlighted, down); });
}

juce::Font HardwareLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Text size is 0.62 of the button height, capped at 16.5: a 20-pixel key gives 12.4.
    return makeFont (juce::jmin ((float) buttonHeight * 0.62f, 16.5f));
}

void HardwareLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto lit = getLitAmount (button);

    // The colour blends from the off colour to the on colour by light level; a hovered key that is
    // less than half lit is brightened as well.
    auto colour = button.findColour (juce::TextButton::textColourOffId)
                      .interpolatedWith (button.findColour (juce::TextButton::textColourOnId), lit);
    if (highlighted && lit < 0.5f)
        colour = colour.brighter();

    // A "fontSize" property on the button overrides the size; otherwise it is half the height
    // capped at 13, so 30 pixels gives 13 and 20 gives 10.
    const auto requested = (double) button.getProperties().getWithDefault ("fontSize", 0.0);
    const auto size = requested > 0.0 ? (float) requested : juce::jmin ((float) button.getHeight() * 0.5f, 13.0f);

    g.setFont (makeFont (size));
    g.setColour (colour);
    g.drawText (button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred, true);
}

void HardwareLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto h = (float) button.getHeight();
    const auto top = h * 0.5f - 9.0f;
    const auto tick = button.findColour (juce::ToggleButton::tickColourId);
    // Clamped here because getLitAmount does not clamp, and this level drives both the knob's
    // travel and the layer's opacity.
    const auto lit = juce::jlimit (0.0f, 1.0f, getLitAmount (button));
    const juce::Rectangle<float> pill (5.0f, top, 38.0f, 18.0f);

    drawInsetWell (g, pill, 9.0f);

    // At or below 0.004 the glow and the lit track are skipped entirely.
    if (lit > 0.004f)
    {
        drawGlow (g, roundedRectPath (pill, 9.0f), tick.withAlpha (lit * 0.55f), 7);

        // The lit track is drawn in a layer at opacity lit, so its fill and its groove line fade
        // in together.
        g.beginTransparencyLayer (lit);
        g.setGradientFill (verticalGradient (tick.interpolatedWith (juce::Colours::black, 0.3f), tick, pill));
        g.fillRoundedRectangle (pill, 9.0f);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawLine (14.0f, top + 1.0f, 34.0f, top + 1.0f, 1.2f);
        g.endTransparencyLayer();
    }

    // The knob slides from x = 7 (off) to x = 27 (on).
    const auto kx = lit * 20.0f + 7.0f;
    const auto ky = top + 2.0f;

    // The shadow is offset 0.8 pixels down and is slightly larger than the 14-pixel knob.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (kx - 0.4f, ky + 0.8f, 14.8f, 14.8f);

    // The highlight sits toward the knob's upper left and reaches the dark shade at the distance
    // of its far corner.
    auto body = radialGradient (juce::Colour (0xff4d5058), { kx + 5.6f, ky + 4.48f }, juce::Colour (0xff16171b), { kx + 14.0f, ky + 14.0f });
    body.addColour (0.6, juce::Colour (0xff2a2c31));
    g.setGradientFill (body);
    g.fillEllipse (kx, ky, 14.0f, 14.0f);

    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine (kx + 3.5f, ky + 1.0f, kx + 10.5f, ky + 1.0f, 1.0f);

    auto caption = button.findColour (juce::ToggleButton::textColourId);
    if (highlighted)
        caption = caption.brighter (0.3f);

    g.setFont (makeBoldFont (14.0f));
    // The caption starts 52 pixels in, right of the switch that ends at 43; its width clamps to 0
    // on very narrow buttons.
    drawShadowedText (g, button.getButtonText(), { 52, 0, juce::jmax (0, button.getWidth() - 52), button.getHeight() }, juce::Justification::centredLeft, caption);
}

void HardwareLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const auto w = (float) width, h = (float) height;
    // The whole box is one well; the chevron sits 10 to 18 pixels from the right edge, centred
    // vertically.
    drawInsetWell (g, { 0.0f, 0.0f, w, h }, 4.0f);

    juce::Path chevron;
    chevron.startNewSubPath (w - 18.0f, h / 2.0f - 2.0f);
    chevron.lineTo (w - 14.0f, h / 2.0f + 2.5f);
    chevron.lineTo (w - 10.0f, h / 2.0f - 2.0f);
    g.setColour (juce::Colour (0xff7f8496));
    // Mitered joins and butt caps keep the chevron's point and ends sharp.
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font HardwareLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (14.5f);
}

juce::Font HardwareLookAndFeel::getLabelFont (juce::Label& label)
{
    // A label that states its size (the value labels) keeps its own font, so that every value
    // shows at the size and weight of the values drawn beside it.
    const auto size = (float) (double) label.getProperties().getWithDefault ("fontSize", 0.0);
    if (size > 0.0f)
        return label.getFont().withHeight (size);

    // Without a stated size, the font is 0.72 of the label height capped at 15.5, e.g. 20 pixels
    // gives 14.4.
    return makeFont (juce::jmin ((float) label.getHeight() * 0.72f, 15.5f));
}

void HardwareLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Only the slider whose component ID is "bpm" gets the tempo screen; every other linear slider
    // gets the bar, centred vertically.
    if (slider.getComponentID() == "bpm")
        drawTempoScreen (g, x, y, width, height, slider);
    else
        drawBarSlider (g, x, width, (float) y + (float) height / 2.0f, sliderPos, slider);
}

void HardwareLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float, juce::Slider& slider)
{
    // A range symmetric about zero within 0.001, such as -1..1, counts as bipolar.
    const auto bipolar = std::abs (slider.getMinimum() + slider.getMaximum()) < 0.001;
    const auto interval = slider.getInterval();
    // The count of values on a stepped slider, e.g. 0..10 by 1 gives 11; 0 when the slider has no
    // interval.
    const auto valueCount = interval > 0.0 ? juce::roundToInt ((slider.getMaximum() - slider.getMinimum()) / interval) + 1 : 0;
    drawKnob (g,
              { (float) x, (float) y, (float) width, (float) height },
              sliderPos,
              slider.findColour (juce::Slider::rotarySliderFillColourId),
              bipolar,
              valueCount);
}

void HardwareLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    const auto x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth();

    // A rule 1.5 pixels high, inset 10 on each side, fading from one accent colour to the other.
    g.setGradientFill (linearGradient (accentColourA.withAlpha (0.55f), { x + 10.0f, y }, accentColourB.withAlpha (0.55f), { x + w - 10.0f, y }));
    g.fillRect (x + 10.0f, y + 4.0f, w - 20.0f, 1.5f);

    g.setFont (makeBoldFont (13.5f));
    g.setColour (textColour);
    // The title sits below the rule, 12 pixels in from either side.
    g.drawText (sectionName,
                juce::Rectangle<int> (area.getX() + 12, area.getY() + 4, juce::jmax (0, area.getWidth() - 24), juce::jmax (0, area.getHeight() - 4)).toFloat(),
                juce::Justification::centredLeft,
                true);
}

juce::Font HardwareLookAndFeel::getPopupMenuFont()
{
    return makeFont (16.0f);
}

HardwareLookAndFeel& getHardwareLookAndFeel()
{
    // Runs only on the first call; the static reference then names the held instance, which atexit
    // releases through destroyHardwareLookAndFeel.
    static HardwareLookAndFeel& instance = []() -> HardwareLookAndFeel&
    {
        instanceHolder() = std::make_unique<HardwareLookAndFeel>();
        std::atexit (destroyHardwareLookAndFeel);
        return *instanceHolder();
    }();
    return instance;
}
} // namespace ui
