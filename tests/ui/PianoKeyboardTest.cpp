#include "ui/PianoKeyboard.h"

#include "tests/ui/DisplayTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace displaytest;

namespace
{
// Scale A's keyboard at the window's default size, on a standalone processor.
struct KeyboardFixture
{
    explicit KeyboardFixture (int width = 421, int height = 98)
    {
        keyboard.setBounds (0, 0, width, height);
    }

    void setRoot (int root) { setPlainValue (*processor, "aRoot", (float) root); }

    void setEnabledKeys (std::initializer_list<int> keys)
    {
        for (int i = 0; i < 12; ++i)
            setPlainValue (*processor, "aNote" + juce::String (i), 0.0f);
        for (auto i : keys)
            setPlainValue (*processor, "aNote" + juce::String (i), 1.0f);
    }

    float note (int i) { return getPlainValue (*processor, "aNote" + juce::String (i)); }

    // On a display of the given scale (the kept pictures follow it), one unit in from the
    // window's corner.
    juce::Image render (float displayScale, bool cached)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) (keyboard.getWidth() + 1) * displayScale), juce::roundToInt ((float) (keyboard.getHeight() + 1) * displayScale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (displayScale));
        g.setOrigin (1, 1);
        if (cached)
            keyboard.paint (g);
        else
            keyboard.paintWithoutCache (g);
        return image;
    }

    std::unique_ptr<OrvoAudioProcessor> processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    ui::PianoKeyboard keyboard { *processor, 'a', 0, ui::accentColourA };
};

// Where the centre of a key lies on a 421 x 98 keyboard, from the key's kind and number.
juce::Point<float> keyCentre (bool isBlack, int number)
{
    const float w = 411.0f, h = 88.0f, kw = w / 7.0f, bw = kw * 0.62f;
    if (! isBlack)
        return { 5.0f + ((float) number + 0.5f) * kw, 5.0f + 0.85f * h };
    return { 5.0f + juce::jlimit (bw / 2.0f, w - bw / 2.0f, (float) number * kw), 5.0f + 0.3f * h };
}
} // namespace

TEST (PianoKeyboard, KeysFollowTheRootAndEachClickTogglesItsOwnNoteAsOneGesture)
{
    struct Case
    {
        int root;
        const char* layout; // key 0..11: W or B and its number (white index, or whites before it)
    };

    const Case cases[] = {
        { 0, "W0 B1 W1 B2 W2 W3 B4 W4 B5 W5 B6 W6" },
        { 1, "B0 W0 B1 W1 W2 B3 W3 B4 W4 B5 W5 W6" }, // C#: key 0 black, the last key the C above
        { 2, "W0 B1 W1 W2 B3 W3 B4 W4 B5 W5 W6 B7" }, // D: the last key (C#) black
        { 11, "W0 W1 B2 W2 B3 W3 W4 B5 W5 B6 W6 B7" },
    };

    for (const auto& c : cases)
    {
        KeyboardFixture f;
        f.setRoot (c.root);
        f.setEnabledKeys ({ 0, 4, 7 });
        uitest::HostRecorder host (*f.processor);

        const auto layout = juce::StringArray::fromTokens (c.layout, " ", "");
        for (int i = 0; i < 12; ++i)
        {
            SCOPED_TRACE ("root " + juce::String (c.root) + ", key " + juce::String (i));
            const auto isBlack = layout[i][0] == 'B';
            const auto number = layout[i].substring (1).getIntValue();

            const auto place = f.keyboard.getKeyPlace (i);
            EXPECT_EQ (place.isBlack, isBlack);
            EXPECT_EQ (place.number, number);

            const auto before = f.note (i);
            host.events.clear();
            uitest::click (f.keyboard, keyCentre (isBlack, number));

            const auto id = "aNote" + juce::String (i);
            const auto after = before > 0.5f ? 0.0f : 1.0f;
            EXPECT_EQ (host.events, juce::StringArray ("begin " + id, id + " " + juce::String (after), "end " + id));
            EXPECT_EQ (f.keyboard.isNoteEnabled (i), after > 0.5f);
        }
    }
}

TEST (PianoKeyboard, BlackKeysAtTheEndsArePushedAgainstTheEdgesAndFacesKeepTheirMargins)
{
    KeyboardFixture f;

    f.setRoot (1); // C#: key 0 is black
    EXPECT_FLOAT_EQ (f.keyboard.blackKeyBounds (0).getX(), 5.0f);
    f.setRoot (2); // D: key 11 is black
    EXPECT_FLOAT_EQ (f.keyboard.blackKeyBounds (7).getRight(), 416.0f);

    // Faces: a 6-pixel margin to every edge and a 2-pixel gap between neighbours.
    EXPECT_FLOAT_EQ (f.keyboard.whiteKeyFaceBounds (0).getX(), 6.0f);
    EXPECT_FLOAT_EQ (f.keyboard.whiteKeyFaceBounds (6).getRight(), 415.0f);
    EXPECT_FLOAT_EQ (f.keyboard.whiteKeyFaceBounds (0).getBottom(), 92.0f);
    EXPECT_NEAR (f.keyboard.whiteKeyFaceBounds (1).getX() - f.keyboard.whiteKeyFaceBounds (0).getRight(), 2.0f, 1.0e-4f);
    EXPECT_NEAR (f.keyboard.blackKeyBounds (7).getHeight(), 88.0f * 0.6f, 1.0e-4f);
}

TEST (PianoKeyboard, BlackKeysWinOverlapsMarginsDoNothingAndAnyButtonToggles)
{
    KeyboardFixture f;
    f.setEnabledKeys ({});
    uitest::HostRecorder host (*f.processor);

    // The left edge of C#, over the white C: the black key.
    const auto cSharp = f.keyboard.blackKeyBounds (1);
    EXPECT_EQ (f.keyboard.keyAt ({ cSharp.getX(), 20.0f }), 1);
    EXPECT_EQ (f.keyboard.keyAt ({ cSharp.getX() - 0.01f, 20.0f }), 0);
    EXPECT_EQ (f.keyboard.keyAt ({ cSharp.getX(), cSharp.getBottom() }), 0); // below it: the white key

    for (const auto position : { juce::Point<float> (2, 50), { 418, 50 }, { 200, 2 }, { 200, 95 }, { 4.99f, 50 } })
        uitest::click (f.keyboard, position);
    EXPECT_TRUE (host.events.isEmpty());

    f.keyboard.mouseDown (uitest::mouseAt (f.keyboard, keyCentre (false, 0), juce::ModifierKeys::rightButtonModifier));
    f.keyboard.mouseDown (uitest::mouseAt (f.keyboard, keyCentre (true, 1), juce::ModifierKeys::middleButtonModifier));
    EXPECT_EQ (f.note (0), 1.0f);
    EXPECT_EQ (f.note (1), 1.0f);
}

TEST (PianoKeyboard, FollowsItsParametersFromAnySource)
{
    KeyboardFixture f;
    f.setEnabledKeys ({ 3 }); // as a preset or the host would
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (f.keyboard.isNoteEnabled (i), i == 3) << i;

    // Built after the change, it starts from the current values.
    ui::PianoKeyboard second (*f.processor, 'a', 0, ui::accentColourA);
    EXPECT_TRUE (second.isNoteEnabled (3));
    EXPECT_FALSE (second.isNoteEnabled (0));

    // Scale B's keyboard follows "bNote" parameters only.
    ui::PianoKeyboard keyboardB (*f.processor, 'b', 1, ui::accentColourB);
    keyboardB.setBounds (0, 0, 421, 98);
    setPlainValue (*f.processor, "bNote5", 0.0f);
    uitest::click (keyboardB, keyCentre (false, 3)); // root C: key 5 is F, the fourth white key
    EXPECT_EQ (getPlainValue (*f.processor, "bNote5"), 1.0f);
    EXPECT_EQ (f.note (5), 0.0f);
}

//==============================================================================
namespace
{
int firstRowThatDiffers (const juce::Image& a, const juce::Image& b, int x)
{
    for (int y = 0; y < a.getHeight(); ++y)
        if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            return y;
    return -1;
}

int greenExcess (juce::Colour c)
{
    return c.getGreen() - juce::jmax (c.getRed(), c.getBlue());
}
} // namespace

TEST (PianoKeyboard, TheSoundingKeyLightsAsHighAsItsVelocityAndOnlyForItsScale)
{
    KeyboardFixture f;
    f.setEnabledKeys ({});
    const auto face = f.keyboard.whiteKeyFaceBounds (2); // E, key 4 at root C
    const auto column = (int) (face.getX() + face.getWidth() * 0.8f); // clear of the name and of D#

    const auto renderWith = [&f] (int scale, int pitchClass, int velocity)
    {
        stageNote (*f.processor, 64, scale, pitchClass, velocity);
        return uitest::snapshot (f.keyboard);
    };

    const auto unlit = renderWith (1, 4, 100); // a note of scale B
    f.processor->soundingNote = -1;
    EXPECT_TRUE (uitest::sameImage (uitest::snapshot (f.keyboard), unlit)); // no note held
    EXPECT_TRUE (uitest::sameImage (renderWith (0, -1, 100), unlit)); // no pitch class

    // Below 23 the light keeps 18 % of the key's height; each velocity above raises it.
    const auto quiet = renderWith (0, 4, 1);
    EXPECT_TRUE (uitest::sameImage (renderWith (0, 4, 20), quiet));
    const auto half = renderWith (0, 4, 64);
    const auto full = renderWith (0, 4, 127);

    const auto top = [&face] (float level)
    { return (int) (face.getBottom() - face.getHeight() * level); };
    EXPECT_NEAR (firstRowThatDiffers (half, quiet, column), top (64.0f / 127.0f), 2);
    EXPECT_NEAR (firstRowThatDiffers (full, half, column), top (1.0f), 2);

    // The light is green over the grey of a switched-off key, strongest at the bottom.
    const auto low = juce::Colour (full.getPixelAt (column, (int) face.getBottom() - 3));
    const auto high = juce::Colour (full.getPixelAt (column, (int) face.getY() + 8));
    EXPECT_GT (greenExcess (low), 40);
    EXPECT_GT (greenExcess (low), greenExcess (high));
    EXPECT_LT (greenExcess (juce::Colour (unlit.getPixelAt (column, (int) face.getBottom() - 3))), 8);
}

TEST (PianoKeyboard, GlowsLieUnderOrOverTheBlackKeysAsTheirKeyDoes)
{
    KeyboardFixture f;
    f.setEnabledKeys ({});
    stageNote (*f.processor, 60, 1, 0, 100);
    const auto unlit = uitest::snapshot (f.keyboard);

    // A lit black key (C#) spills green over the white C beside it.
    const auto cSharp = f.keyboard.blackKeyBounds (1);
    const juce::Point<int> besideCSharp ((int) cSharp.getX() - 4, (int) cSharp.getCentreY());
    stageNote (*f.processor, 61, 0, 1, 100);
    const auto blackLit = uitest::snapshot (f.keyboard);
    EXPECT_GT (greenExcess (blackLit.getPixelAt (besideCSharp.x, besideCSharp.y)), 10);
    EXPECT_LT (greenExcess (unlit.getPixelAt (besideCSharp.x, besideCSharp.y)), 5);

    // A lit white key (D) glows in the gaps around it, but the black keys beside it cover its glow.
    stageNote (*f.processor, 62, 0, 2, 100);
    const auto whiteLit = uitest::snapshot (f.keyboard);
    const auto dFace = f.keyboard.whiteKeyFaceBounds (1);
    const juce::Point<int> gap ((int) dFace.getRight(), (int) dFace.getBottom() - 10);
    EXPECT_GT (greenExcess (whiteLit.getPixelAt (gap.x, gap.y)), 10);
    const juce::Point<int> onCSharp ((int) cSharp.getCentreX(), (int) cSharp.getY() + 10);
    EXPECT_EQ (whiteLit.getPixelAt (onCSharp.x, onCSharp.y), unlit.getPixelAt (onCSharp.x, onCSharp.y));
}

TEST (PianoKeyboard, EnabledKeysGlowInTheAccentAndDisabledOnesStayDark)
{
    KeyboardFixture f;
    f.setEnabledKeys ({ 0 });
    f.processor->soundingNote = -1;
    const auto image = uitest::snapshot (f.keyboard);

    const auto violet = [] (juce::Colour c)
    { return c.getBlue() - c.getGreen(); };
    // The halo in the margin beneath the enabled C, none beneath the disabled B.
    EXPECT_GT (violet (image.getPixelAt (30, 94)), 25);
    EXPECT_LT (violet (image.getPixelAt (390, 94)), 10);
    // The faces: the accent and dark grey.
    const auto c = juce::Colour (image.getPixelAt (30, 50)), b = juce::Colour (image.getPixelAt (390, 50));
    EXPECT_GT (violet (c), 100);
    EXPECT_LT (uitest::brightness (b), 50.0f);

    // The black keys cast a shadow on the white faces below them.
    const auto cSharp = f.keyboard.blackKeyBounds (1);
    const auto below = juce::Colour (image.getPixelAt ((int) cSharp.getCentreX(), (int) cSharp.getBottom() + 2));
    const auto clear = juce::Colour (image.getPixelAt ((int) cSharp.getCentreX(), (int) cSharp.getBottom() + 14));
    EXPECT_LT (uitest::brightness (below), uitest::brightness (clear));
}

TEST (PianoKeyboard, NamesTheWhiteKeysOnlyDarkOnLitOrEnabledKeys)
{
    KeyboardFixture f;
    f.setRoot (2); // D: the white keys are D E F G A B C
    f.setEnabledKeys ({ 0, 2 }); // D and E
    stageNote (*f.processor, 65, 0, 3, 90); // F sounding, though switched off

    juce::Image image (juce::Image::ARGB, 421, 98, true);
    uitest::RecordingRenderer renderer (image);
    {
        juce::Graphics g (renderer);
        f.keyboard.paintWithoutCache (g); // the names as drawn; the cached paint copies them
    }

    ASSERT_EQ (renderer.glyphs.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_FLOAT_EQ (renderer.glyphs[i].font.getHeight(), 14.0f);
        const auto expected = i < 3 ? juce::Colours::black.withAlpha (0.72f) : juce::Colour (0xff7a7f90);
        EXPECT_EQ (renderer.glyphs[i].fill.colour, expected) << "white key " << i;
    }
}

TEST (PianoKeyboard, CachedLayersDrawTheSamePixelsAsFreshOnes)
{
    struct State
    {
        int width, height, root;
        std::initializer_list<int> enabled;
        int scale, pitchClass, velocity; // the published note; scale -1: none sounding
    };

    // One keyboard through all states, so that every cached layer is also reused and rebuilt.
    const State states[] = {
        { 421, 98, 0, { 0, 2, 4, 5, 7, 9, 11 }, 0, 4, 100 },
        { 421, 98, 0, { 0, 2, 4, 5, 7, 9, 11 }, 0, 1, 30 }, // a black key lit, though disabled
        { 421, 98, 0, { 0, 3, 7 }, 0, 1, 127 }, // other keys enabled
        { 421, 98, 1, { 0, 3, 7 }, 0, 0, 64 }, // root C#: key 0 black, at the left end
        { 421, 98, 2, { 0, 3, 7, 11 }, 0, 11, 64 }, // root D: key 11 black, at the right end
        { 421, 98, 11, {}, -1, 0, 0 }, // nothing enabled or sounding
        { 421, 98, 11, { 1, 2, 3 }, 1, 2, 64 }, // a note of the other scale
        { 353, 98, 11, { 1, 2, 3 }, 0, 2, 64 }, // narrower, the same key lit
        { 353, 140, 5, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, 0, 6, 12 },
        { 421, 98, 0, { 0, 2, 4, 5, 7, 9, 11 }, 0, 4, 100 }, // back to the first
    };

    KeyboardFixture f;
    for (const auto displayScale : { 1.0f, 2.0f, 1.0f })
    {
        for (const auto& s : states)
        {
            f.keyboard.setSize (s.width, s.height);
            f.setRoot (s.root);
            f.setEnabledKeys (s.enabled);
            stageNote (*f.processor, 60, juce::jmax (s.scale, 0), s.pitchClass, s.velocity);
            if (s.scale < 0)
                f.processor->soundingNote = -1;

            const auto cached = f.render (displayScale, true);
            const auto again = f.render (displayScale, true);
            const auto fresh = f.render (displayScale, false);

            EXPECT_LE (uitest::maxChannelDifference (cached, fresh), 1) << "scale " << displayScale << ", " << s.width << " x " << s.height << ", root " << s.root << ", key " << s.pitchClass;
            EXPECT_TRUE (uitest::sameImage (cached, again));
        }
    }
}

TEST (PianoKeyboard, DegenerateSizesDrawWithoutBlurringOutsideTheirLayers)
{
    KeyboardFixture f;
    f.setEnabledKeys ({ 0, 1, 2 });
    stageNote (*f.processor, 61, 0, 1, 100);

    for (const auto size : { juce::Point<int> (0, 0), { 1, 1 }, { 2, 98 }, { 421, 2 }, { 3, 3 }, { 12, 12 } })
    {
        f.keyboard.setSize (size.x, size.y);
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        f.keyboard.paint (g);
        f.keyboard.paintWithoutCache (g);
    }
}

TEST (PianoKeyboard, NewKeySetsAndNotesDrawAsFreshOnes)
{
    // A host setting new keys at every tick: each new set is kept without a sounding key, and each
    // note drawn over it, at the window's sizes and on a display of scale 2 (at fractional scales
    // the framework's own blur of a fresh drawing differs more).
    juce::Random random (26);
    for (const auto size : { juce::Point<int> (421, 98), { 866, 250 } })
    {
        for (const auto displayScale : { 1.0f, 2.0f })
        {
            KeyboardFixture f (size.x, size.y);

            for (int round = 0; round < 3; ++round)
            {
                f.setRoot (random.nextInt (12));
                for (int i = 0; i < 12; ++i)
                    setPlainValue (*f.processor, "aNote" + juce::String (i), random.nextBool() ? 1.0f : 0.0f);

                const auto key = random.nextInt (12);
                for (const auto velocity : { 40, 41 })
                {
                    stageNote (*f.processor, 60, 0, key, velocity);
                    EXPECT_LE (uitest::maxChannelDifference (f.render (displayScale, true), f.render (displayScale, false)), 1)
                        << size.x << " x " << size.y << ", scale " << displayScale << ", round " << round << ", velocity " << velocity;
                }
            }
        }
    }
}
