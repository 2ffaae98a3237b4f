#include "ui/MorphBar.h"
#include "tests/ui/ControlTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The bar at the window's 298 x 44, morph at A, automatic sweep off.
struct BarFixture
{
    BarFixture() :
        processor (uitest::makeControlProcessor())
    {
        setPlainValue (*processor, "morphPos", 0.0f);
        setPlainValue (*processor, "autoSweep", 0.0f);
        bar = std::make_unique<ui::MorphBar> (*processor);
        bar->setSize (298, 44);
    }

    void press (float x) { bar->mouseDown (uitest::mouseAt (*bar, { x, 22.0f })); }
    void drag (float x) { bar->mouseDrag (uitest::mouseAt (*bar, { x, 22.0f }, juce::ModifierKeys::leftButtonModifier, true)); }
    void release (float x) { bar->mouseUp (uitest::mouseAt (*bar, { x, 22.0f }, {})); }

    std::unique_ptr<OrvoAudioProcessor> processor;
    std::unique_ptr<ui::MorphBar> bar;
};

struct MenuItem
{
    juce::String text;
    bool enabled;
    std::function<void()> action;
};

std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.isEnabled, item.action });
    }
    return items;
}
} // namespace

TEST (MorphBar, PositionFromX)
{
    BarFixture f;
    const std::pair<float, float> cases[] = { { 0.0f, 0.0f }, { 111.75f, 37.5f }, { 149.0f, 50.0f }, { 298.0f, 100.0f }, { -30.0f, 0.0f }, { 420.0f, 100.0f } };
    for (const auto& [x, expected] : cases)
        EXPECT_FLOAT_EQ (f.bar->positionFromX (x), expected) << x;

    // A bar of no width gives no NaN to the parameter.
    f.bar->setSize (0, 44);
    EXPECT_EQ (f.bar->positionFromX (0.0f), 0.0f);
}

// Without the sweep a press and drag is one host gesture on "morphPos", clamped at both ends.
TEST (MorphBar, PressAndDragSetTheMorphAsOneGesture)
{
    BarFixture f;
    uitest::HostRecorder host (*f.processor);

    f.press (111.75f);
    f.drag (149.0f);
    f.drag (500.0f);
    f.drag (600.0f); // no change: nothing sent
    f.release (600.0f);

    EXPECT_EQ (host.events.joinIntoString (", "), "begin morphPos, morphPos 37.5, morphPos 50, morphPos 100, end morphPos");
    EXPECT_EQ (f.processor->sweepSeekRequest.load(), -1.0f);

    host.events.clear();
    f.press (-10.0f);
    f.release (-10.0f);
    EXPECT_EQ (host.events.joinIntoString (", "), "begin morphPos, morphPos 0, end morphPos");

    // A drag with no press before it (the press went to the menu) changes nothing.
    host.events.clear();
    f.drag (100.0f);
    f.release (100.0f);
    EXPECT_TRUE (host.events.isEmpty());
}

// While the sweep runs the bar asks the engine to seek instead, and never writes "morphPos"; the
// mode chosen at the press holds for the whole drag, whatever happens to the sweep meanwhile.
TEST (MorphBar, WhileSweepingAPressSeeksTheSweepAndTheModeHoldsForTheDrag)
{
    BarFixture f;
    setPlainValue (*f.processor, "autoSweep", 1.0f);
    uitest::HostRecorder host (*f.processor);

    f.press (74.5f);
    EXPECT_EQ (f.processor->sweepSeekRequest.load(), 25.0f);
    setPlainValue (*f.processor, "autoSweep", 0.0f); // switched off mid-drag
    host.events.clear();
    f.drag (223.5f);
    EXPECT_EQ (f.processor->sweepSeekRequest.load(), 75.0f);
    f.drag (-50.0f);
    EXPECT_EQ (f.processor->sweepSeekRequest.load(), 0.0f);
    f.release (-50.0f);
    EXPECT_TRUE (host.events.isEmpty());
    EXPECT_EQ (getPlainValue (*f.processor, "morphPos"), 0.0f);

    // And the other way round: a gesture begun without the sweep stays one to its end.
    f.processor->sweepSeekRequest = -1.0f;
    f.press (149.0f);
    setPlainValue (*f.processor, "autoSweep", 1.0f);
    f.drag (298.0f);
    f.release (298.0f);
    EXPECT_EQ (host.events.joinIntoString (", "), "begin morphPos, morphPos 50, autoSweep 1, morphPos 100, end morphPos");
    EXPECT_EQ (f.processor->sweepSeekRequest.load(), -1.0f);
}

// The engine takes the request in its next running block and the sweep passes through it.
TEST (MorphBar, SeekReachesTheRunningSweep)
{
    BarFixture f;
    setPlainValue (*f.processor, "autoSweep", 1.0f);
    ProcessorRunner runner (*f.processor, 48000.0, 512);
    runner.attachPlayHead();
    runner.run (4);

    f.press (223.5f);
    f.release (223.5f);
    runner.runBlock();
    EXPECT_EQ (f.processor->sweepSeekRequest.load(), -1.0f);
    EXPECT_NEAR (f.processor->morphDisplay.load(), 75.0, 1.0);
}

TEST (MorphBar, ControllerMenuFollowsTheLearningState)
{
    struct Case
    {
        bool armed;
        int cc;
        std::vector<std::pair<juce::String, bool>> items;
    };
    const Case cases[] = {
        { false, -1, { { "Learn MIDI CC", true } } },
        { false, 74, { { "Learn MIDI CC", true }, { "Forget CC 74", true } } },
        { true, -1, { { "Waiting for a CC... (move a knob on your controller)", false } } },
        { true, 0, { { "Waiting for a CC... (move a knob on your controller)", false }, { "Forget CC 0", true } } },
    };

    for (const auto& c : cases)
    {
        BarFixture f;
        f.processor->ccLearnArmed = c.armed;
        f.processor->morphCC = c.cc;
        const auto items = itemsOf (f.bar->createControllerMenu());

        ASSERT_EQ (items.size(), c.items.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].text, c.items[i].first);
            EXPECT_EQ (items[i].enabled, c.items[i].second);
        }
    }

    BarFixture f;
    f.processor->morphCC = 12;
    const auto items = itemsOf (f.bar->createControllerMenu());
    items[0].action();
    EXPECT_TRUE (f.processor->ccLearnArmed.load());
    items[1].action();
    EXPECT_EQ (f.processor->morphCC.load(), -1);
}

// Closing the window in the middle of a drag must not leave the host's gesture open.
TEST (MorphBar, DestroyedMidDragClosesItsGesture)
{
    BarFixture f;
    uitest::HostRecorder host (*f.processor);
    f.press (149.0f);
    f.bar.reset();
    EXPECT_EQ (host.events.joinIntoString (", "), "begin morphPos, morphPos 50, end morphPos");
}

// A second press (pen or touch) before the first is released opens no second gesture: one begin,
// one end, whichever order the releases come in.
TEST (MorphBar, ASecondPressDuringADragOpensNoSecondGesture)
{
    BarFixture f;
    uitest::HostRecorder host (*f.processor);

    f.press (149.0f);
    f.press (223.5f);
    f.drag (298.0f);
    f.release (298.0f);
    f.release (298.0f);
    EXPECT_EQ (host.events.joinIntoString (", "), "begin morphPos, morphPos 50, morphPos 100, end morphPos");

    // And the next press is a gesture of its own again.
    host.events.clear();
    f.press (0.0f);
    f.release (0.0f);
    EXPECT_EQ (host.events.joinIntoString (", "), "begin morphPos, morphPos 0, end morphPos");
}

// The fill runs violet to cyan up to the position, the amber thumb sits on its end (whole inside
// the bar at 0 and 100) and the percentage has one decimal; while sweeping the bar shows the
// engine's position, not the parameter.
TEST (MorphBar, DrawsFillThumbAndPercentage)
{
    ui::HardwareLookAndFeel lf;
    uitest::ScopedDefaultLookAndFeel scoped (lf);

    struct Case
    {
        float morph;
        bool sweeping;
        double display;
        float shown; // the position the bar shows
        float thumbX;
        int glyphs; // each character three times (two shadows, then white), then "A" and "B"
    };
    const Case cases[] = {
        { 0.0f, false, 0.0, 0.0f, 2.0f, 4 * 3 + 6 },
        { 37.5f, false, 0.0, 37.5f, 111.75f, 5 * 3 + 6 },
        { 100.0f, false, 0.0, 100.0f, 296.0f, 6 * 3 + 6 },
        { 0.0f, true, 62.5, 62.5f, 186.25f, 5 * 3 + 6 },
        // Not finite from the engine: NaN shows as 0, infinity as the end.
        { 50.0f, true, std::numeric_limits<double>::quiet_NaN(), 0.0f, 2.0f, 4 * 3 + 6 },
        { 50.0f, true, std::numeric_limits<double>::infinity(), 100.0f, 296.0f, 6 * 3 + 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.morph) + " / " + juce::String (c.display));
        BarFixture f;
        setPlainValue (*f.processor, "morphPos", c.morph);
        setPlainValue (*f.processor, "autoSweep", c.sweeping ? 1.0f : 0.0f);
        f.processor->morphDisplay = c.display;

        juce::Image image (juce::Image::ARGB, 298, 44, true);
        uitest::RecordingRenderer context (image);
        {
            juce::Graphics g (context);
            f.bar->paint (g);
        }

        const auto thumb = image.getPixelAt ((int) c.thumbX, 6);
        EXPECT_GT (thumb.getRed(), 180);
        EXPECT_GT (thumb.getRed(), thumb.getBlue() + 100);

        const auto fillX = 298.0f * c.shown / 100.0f;
        if (fillX > 20.0f)
        {
            const auto start = image.getPixelAt (14, 36), end = image.getPixelAt ((int) fillX - 8, 36);
            EXPECT_GT (start.getBlue(), start.getGreen() + 60); // violet
            EXPECT_GT (end.getGreen(), end.getRed() + 40); // cyan
        }
        if (fillX < 280.0f)
        {
            EXPECT_LT (uitest::brightness (image.getPixelAt ((int) fillX + 12, 36)), 40.0f); // empty well
        }

        ASSERT_EQ ((int) context.glyphs.size(), c.glyphs);
        EXPECT_EQ (context.glyphs.front().font.getHeight(), 17.0f);
        EXPECT_TRUE (context.glyphs.front().font.isBold());
        EXPECT_EQ (context.glyphs.back().font.getHeight(), 20.0f);
        EXPECT_EQ (context.glyphs.back().fill.colour, juce::Colours::white);
        EXPECT_EQ (context.glyphs.front().fill.colour, juce::Colour (0x8c000000));
    }
}
