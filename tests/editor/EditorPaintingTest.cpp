#include "tests/editor/EditorTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Palette.h"

using namespace editortest;

namespace
{
const juce::File screenshotDir { ORVO_SCREENSHOT_DIR };
const juce::File referenceImage = juce::File (ORVO_EDITOR_TEST_DATA_DIR).getChildFile ("editor-standalone-default.png");

// The window with the engine running for a moment, so that the keys, rests and screen show notes.
void playFor (EditorRig& rig, int blocks)
{
    rig.processor->transportRunning = true;
    ProcessorRunner runner (*rig.processor, 48000.0, 512);
    runner.run (blocks);
    rig.tick (3);

    // The animations run their frames as their timers would.
    for (int frame = 0; frame < 30; ++frame)
    {
        rig.editor->dimAnimator.timerCallback();
        for (auto* b : { &rig.editor->freezeButton, &rig.editor->autoSweepButton })
            b->timerCallback();
        for (auto& b : rig.editor->presetButtons)
            b->timerCallback();
    }
}

// The pixels of area in two images, the largest channel difference.
int areaDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    return maxChannelDifference (a.getClippedImage (area), b.getClippedImage (area));
}
} // namespace

TEST (EditorPainting, ScreenshotsOfEachDeliverable)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        int width, height;
        const char* name;
    };

    const Case cases[] = {
        { standalone, 920, 738, "editor-standalone-920x738.png" },
        { vst3, 920, 758, "editor-plugin-920x758.png" },
        { standalone, 736, 692, "editor-standalone-736x692.png" },
    };

    for (const auto& c : cases)
    {
        EditorRig rig (c.type, [] (OrvoAudioProcessor& p)
                       { p.applyPose ("vantor-02"); });
        rig.editor->setSize (c.width, c.height);
        playFor (rig, 120);

        const auto image = renderEditor (*rig.editor);
        savePng (image, screenshotDir.getChildFile (c.name));

        // Never a blank window: the panel is drawn to the corners' edges.
        EXPECT_GT (brightness (image.getPixelAt (c.width / 2, c.height / 2)), 0.0f);
        EXPECT_EQ (image.getPixelAt (c.width / 2, 2).getAlpha(), 255);
    }
}

// A drawing change must be a conscious one: the default window is kept as a reference picture.
// Regenerate it with ORVO_UPDATE_REFERENCE=1 after a deliberate change, and look at it.
TEST (EditorPainting, DefaultStandaloneWindowMatchesItsReference)
{
    EditorRig rig (standalone);
    const auto image = renderEditor (*rig.editor);

    if (juce::SystemStats::getEnvironmentVariable ("ORVO_UPDATE_REFERENCE", {}).isNotEmpty())
    {
        savePng (image, referenceImage);
        GTEST_SKIP() << "reference written to " << referenceImage.getFullPathName();
    }

    const auto reference = juce::ImageFileFormat::loadFrom (referenceImage);
    ASSERT_TRUE (reference.isValid()) << referenceImage.getFullPathName();
    ASSERT_EQ (reference.getBounds(), image.getBounds());

    // Fonts are embedded, but rasterising may round differently on another processor.
    constexpr int tolerance = 4;
    int outside = 0;
    juce::Image difference (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (channelDifference (image.getPixelAt (x, y), reference.getPixelAt (x, y)) > tolerance)
            {
                ++outside;
                difference.setPixelAt (x, y, juce::Colours::red);
            }

    // A few keyboard rim pixels round differently from one machine to another: the pictures are
    // written only when the difference is more than that.
    const auto allowed = image.getWidth() * image.getHeight() / 2000;
    if (outside > allowed)
    {
        savePng (image, screenshotDir.getChildFile ("editor-reference-actual.png"));
        savePng (difference, screenshotDir.getChildFile ("editor-reference-difference.png"));
    }

    EXPECT_LE (outside, allowed) << "pixels off the reference; see " << screenshotDir.getFullPathName();
}

TEST (EditorPainting, CachedDrawingMatchesTheDirectOne)
{
    EditorRig rig (standalone, [] (OrvoAudioProcessor& p)
                   { p.applyPose ("vantor-02"); });
    auto& e = *rig.editor;
    playFor (rig, 40);

    // On a display at the scale of one unit a pixel, and of two, where the kept images follow.
    const auto compare = [&]
    {
        for (const auto displayScale : { 1.0f, 2.0f })
        {
            e.setPaintCaching (true);
            renderEditor (e, displayScale); // builds the kept images
            const auto cached = renderEditor (e, displayScale);
            e.setPaintCaching (false);
            const auto direct = renderEditor (e, displayScale);
            e.setPaintCaching (true);
            EXPECT_LE (maxChannelDifference (cached, direct), 1) << "scale " << displayScale;
        }
    };

    compare();

    // A new size is a new panel; a lit sweep and another preset are new lights.
    e.setSize (1100, 800);
    setPlainValue (*rig.processor, "autoSweep", 1.0f);
    dispatchMessages();
    e.selectFactoryPreset (6);
    for (int i = 0; i < 30; ++i)
    {
        for (auto& b : e.presetButtons)
            b->timerCallback();
        e.autoSweepButton.timerCallback();
    }
    rig.tick();
    compare();

    // Random rows: their passive knobs are kept per pick.
    setPlainValue (*rig.processor, "intervalMode", 2.0f);
    setPlainValue (*rig.processor, "lengthMode", 2.0f);
    rig.processor->randomIntervalIndex = 1;
    rig.processor->randomLengthIndex = 3;
    rig.tick();
    compare();
}

TEST (EditorPainting, LampAndStatusFollowThePlayingState)
{
    EditorRig rig (standalone);
    auto& p = *rig.processor;

    const auto stopped = renderEditor (*rig.editor);
    p.playing = true;
    const auto playing = renderEditor (*rig.editor);

    const auto lampStopped = stopped.getPixelAt (288, 30);
    const auto lampPlaying = playing.getPixelAt (288, 30);
    EXPECT_GT (lampPlaying.getGreen(), lampPlaying.getRed() + 60);
    EXPECT_GT (brightness (lampPlaying), brightness (lampStopped) + 60.0f);

    // PLAYING / STOPPED beside the lamp.
    EXPECT_GT (areaDifference (stopped, playing, { 299, 16, 60, 28 }), 40);
}

TEST (EditorPainting, HeaderTextGivesWayToTheFreezeButton)
{
    struct Case
    {
        int width;
        bool title, status;
    };

    // The freeze button stands at width - 552.
    for (const auto& c : { Case { 920, true, true }, Case { 880, true, false }, Case { 800, false, false } })
    {
        SCOPED_TRACE (c.width);
        EditorRig rig (vst3);
        rig.editor->setSize (c.width, 758);
        const auto image = renderEditor (*rig.editor);

        // Text is much brighter than the brushed panel around it.
        EXPECT_EQ (peakBrightness (image, { 140, 22, 100, 16 }) > 110.0f, c.title);
        // Where the status would start, left of the freeze button (at 800 the button itself is there).
        if (c.width >= 880)
        {
            EXPECT_EQ (peakBrightness (image, { 300, 22, 24, 16 }) > 110.0f, c.status);
        }
    }
}

TEST (EditorPainting, DimmingFadesAccentAndCaptionsButNotThePlateTitle)
{
    EditorRig rig (vst3, [] (OrvoAudioProcessor& p)
                   { setPlainValue (p, "morphPos", 50.0f); });
    auto& e = *rig.editor;
    const auto s = e.scaleSectionB;

    const auto bright = renderEditor (e);
    e.sectionAlpha[1] = 0.35f;
    const auto dimmed = renderEditor (e);

    const auto bar = juce::Point<int> (s.getX() + 32, s.getY() + 15);
    EXPECT_LE (channelDifference (bright.getPixelAt (bar.x, bar.y), ui::accentColourB), 8);
    EXPECT_LT (brightness (dimmed.getPixelAt (bar.x, bar.y)), brightness (bright.getPixelAt (bar.x, bar.y)) - 30.0f);

    // "SCALE B" stays; "RESTS" and the knob captions fade.
    EXPECT_EQ (areaDifference (bright, dimmed, { s.getX() + 50, s.getY() + 7, 100, 19 }), 0);
    EXPECT_GT (areaDifference (bright, dimmed, { s.getX() + 12, s.getBottom() - 126, 40, 26 }), 20);
    const auto knob = e.rangeKnobs[4].getBounds();
    EXPECT_GT (areaDifference (bright, dimmed, { knob.getX() - 20, knob.getBottom() - 2, knob.getWidth() + 40, 13 }), 20);
}

TEST (EditorPainting, RandomRowShowsThePassiveKnobAndThePick)
{
    EditorRig rig (vst3);
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    const auto k = e.intervalSyncKnob.getBounds();
    const juce::Rectangle<int> valueArea { k.getCentreX() - 60, k.getBottom() + 16, 120, 18 };
    const juce::Rectangle<int> captionArea { k.getCentreX() - 60, k.getBottom() + 2, 120, 14 };

    const auto sync = renderEditor (e);

    setPlainValue (p, "intervalMode", 2.0f);
    rig.tick();
    ASSERT_FALSE (e.intervalSyncKnob.isVisible());
    // The rate keys' light settles on "Random" before the pictures, as a musician would see it.
    for (int frame = 0; frame < 10; ++frame)
        e.intervalModeSelector.animator.timerCallback();
    const auto noPick = renderEditor (e);

    p.randomIntervalIndex = 3;
    const auto picked = renderEditor (e);
    savePng (picked.getClippedImage (e.timingArea), screenshotDir.getChildFile ("editor-timing-random.png"));

    // "NOTE RATE" becomes "NOW"; the knob stays (a passive one) and turns with the pick.
    EXPECT_GT (areaDifference (sync, noPick, captionArea), 40);
    EXPECT_GT (peakBrightness (noPick, k.reduced (k.getWidth() / 4)), 30.0f);
    EXPECT_GT (areaDifference (noPick, picked, k), 20);
    EXPECT_GT (areaDifference (noPick, picked, valueArea), 40);
    EXPECT_EQ (areaDifference (noPick, picked, captionArea), 0);
}

namespace
{
// The framework's software renderer under another name: the window's kept pixels are copied only
// on the framework's own, so this one draws everything.
struct DrawingRenderer : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
};

bool sameOutside (const juce::Image& a, const juce::Image& b, juce::Rectangle<float> excluded)
{
    const auto skipped = excluded.getSmallestIntegerContainer();
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! skipped.contains (x, y) && a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return a.getBounds() == b.getBounds();
}

template <typename Renderer>
juce::Image renderWith (juce::Component& editor, float displayScale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * displayScale), juce::roundToInt ((float) editor.getHeight() * displayScale), true);
    Renderer context (image);
    context.addTransform (juce::AffineTransform::scale (displayScale));
    juce::Graphics g (context);
    editor.paintEntireComponent (g, true);
    return image;
}
} // namespace

// A host that sets every parameter at random before each block gives every control a new state at
// each refresh, and every fade a new turn: whatever the window keeps and copies (knob values, key
// faces, selector rows, the panel) gives exactly the pixels of drawing it, on plain and scaled
// displays, the first time a state is drawn and when it is copied.
TEST (EditorPainting, KeptPixelsAreTheDrawingsWhileTheHostChangesEverything)
{
    EditorRig rig (standalone);
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    p.transportRunning = true;
    ProcessorRunner runner (p, 48000.0, 512);
    juce::Random host (26);
    // The meter falls by a step at each paint of its own: each of the three paints shows another.
    const auto meter = (e.outputPanel.getMeterArea() + e.outputPanel.getPosition()).expanded (1);

    for (const auto displayScale : { 1.0f, 1.5f, 2.0f })
    {
        for (int tick = 0; tick < 4; ++tick)
        {
            SCOPED_TRACE ("scale " + juce::String (displayScale) + ", tick " + juce::String (tick));
            runner.run (6, [&] (int)
                        {
                for (auto* parameter : p.getParameters())
                    parameter->setValueNotifyingHost (host.nextFloat()); });
            rig.tick();

            // Part of a fade: the lights stand between their levels.
            for (int frame = 0; frame < 2; ++frame)
            {
                for (auto* s : { &e.intervalModeSelector, &e.lengthModeSelector, &e.sweepDurationModeSelector, &e.morphModeSelector })
                    s->animator.timerCallback();
                e.curveSelector.animator.timerCallback();
                for (auto* b : { &e.freezeButton, &e.autoSweepButton })
                    b->timerCallback();
                for (auto& b : e.presetButtons)
                    b->timerCallback();
            }

            const auto drawn = renderWith<DrawingRenderer> (e, displayScale);
            const auto first = renderWith<juce::LowLevelGraphicsSoftwareRenderer> (e, displayScale);
            const auto copied = renderWith<juce::LowLevelGraphicsSoftwareRenderer> (e, displayScale);
            EXPECT_TRUE (sameOutside (first, drawn, meter.toFloat() * displayScale));
            EXPECT_TRUE (sameOutside (copied, drawn, meter.toFloat() * displayScale));
        }
    }
}
