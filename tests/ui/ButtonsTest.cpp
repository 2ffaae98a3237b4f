#include "tests/ui/ControlTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AnimatedButton.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/TransportButton.h"

#include <gtest/gtest.h>

namespace
{
double litAmt (const juce::Button& b)
{
    return (double) b.getProperties().getWithDefault ("litAmt", -1.0);
}

struct AnimatedButtonFixture
{
    AnimatedButtonFixture()
    {
        button.setSize (80, 26);
        button.onLitChange = [this]
        { ++litChanges; };
    }

    ui::AnimatedButton button { "FREEZE" };
    int litChanges = 0;
};
} // namespace

TEST (AnimatedButton, FirstStateChangeSetsTheLightAtOnce)
{
    for (const bool on : { true, false })
    {
        AnimatedButtonFixture f;
        EXPECT_EQ (litAmt (f.button), -1.0); // nothing published before the first change
        EXPECT_EQ (f.button.getButtonText(), "FREEZE");
        EXPECT_EQ (f.button.getName(), "FREEZE");

        // A first change that leaves the toggle state as it was (a hover, as the framework
        // reports it) also sets the light.
        if (on)
            f.button.setToggleState (true, juce::dontSendNotification);
        else
            f.button.buttonStateChanged();

        EXPECT_EQ (litAmt (f.button), on ? 1.0 : 0.0);
        EXPECT_EQ (f.litChanges, 1);
        EXPECT_FALSE (f.button.isTimerRunning());
    }
}

// Driven as the editor drives it: the parameter attachment toggles the button when "freeze"
// changes anywhere; the light then fades over ten frames, one owner call per frame.
TEST (AnimatedButton, ParameterChangeFadesTheLightFrameByFrame)
{
    auto processor = uitest::makeControlProcessor();
    AnimatedButtonFixture f;
    f.button.setClickingTogglesState (true);
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor->parameters, "freeze", f.button);
    f.button.setToggleState (false, juce::sendNotificationSync);
    f.button.buttonStateChanged(); // a first hover: light 0
    ASSERT_EQ (litAmt (f.button), 0.0);
    f.litChanges = 0;

    setPlainValue (*processor, "freeze", 1.0f);
    ASSERT_TRUE (f.button.getToggleState());
    ASSERT_TRUE (f.button.isTimerRunning());
    EXPECT_EQ (f.button.getTimerInterval(), 16);

    const double expected[] = { 0.4, 0.64, 0.784, 0.8704, 0.92224, 0.953344, 0.9720064, 0.98320384, 0.989922304, 1.0 };
    for (int frame = 0; frame < 10; ++frame)
    {
        ASSERT_TRUE (f.button.isTimerRunning()) << "frame " << frame;
        f.button.timerCallback();
        EXPECT_NEAR (litAmt (f.button), expected[frame], 1e-5) << "frame " << frame;
    }
    EXPECT_EQ (litAmt (f.button), 1.0);
    EXPECT_FALSE (f.button.isTimerRunning());
    EXPECT_EQ (f.litChanges, 10);
}

TEST (AnimatedButton, ToggleDuringAFadeTurnsItRoundAndHoverStartsNothing)
{
    AnimatedButtonFixture f;
    f.button.buttonStateChanged();

    f.button.setToggleState (true, juce::dontSendNotification);
    for (int frame = 0; frame < 3; ++frame)
        f.button.timerCallback();
    ASSERT_NEAR (litAmt (f.button), 0.784, 1e-5);

    f.button.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (f.button.isTimerRunning());
    f.button.timerCallback();
    EXPECT_NEAR (litAmt (f.button), 0.784 * 0.6, 1e-5);

    for (int frame = 0; frame < 20 && f.button.isTimerRunning(); ++frame)
        f.button.timerCallback();
    ASSERT_EQ (litAmt (f.button), 0.0);

    // Hover and press as the framework sets them: the state changes, the target does not.
    const auto changes = f.litChanges;
    for (auto state : { juce::Button::buttonOver, juce::Button::buttonDown, juce::Button::buttonNormal })
        f.button.setState (state);
    EXPECT_FALSE (f.button.isTimerRunning());
    EXPECT_EQ (f.litChanges, changes);
}

// Mid-fade the look-and-feel draws the key part lit: its face lies between the dark and the lit
// face, and its text between the unlit and the lit text colour.
TEST (AnimatedButton, KeyIsDrawnAtItsCurrentLight)
{
    ui::HardwareLookAndFeel lf;
    uitest::ScopedDefaultLookAndFeel scoped (lf);

    auto faceAt = [] (double lit)
    {
        AnimatedButtonFixture f;
        f.button.getProperties().set ("litAmt", lit);
        return uitest::snapshot (f.button).getPixelAt (6, 5);
    };

    const auto dark = faceAt (0.0), half = faceAt (0.4), lit = faceAt (1.0);
    EXPECT_GT (half.getGreen(), dark.getGreen() + 30);
    EXPECT_LT (half.getGreen(), lit.getGreen() - 30);
}

TEST (TransportButton, ShowsPlayWithATriangleWhenStoppedAndStopWithASquareWhenRunning)
{
    ui::HardwareLookAndFeel lf;
    uitest::ScopedDefaultLookAndFeel scoped (lf);

    ui::TransportButton button;
    EXPECT_EQ (button.getName(), "transport");
    button.setSize (76, 26);

    auto paint = [&button] (bool on, bool highlighted)
    {
        return uitest::render (76, 26, [&] (juce::Graphics& g)
                               {
            button.setToggleState (on, juce::dontSendNotification);
            button.paintButton (g, highlighted, false); });
    };

    const auto stopped = paint (false, false), hovered = paint (false, true), running = paint (true, false);
    const juce::Colour symbolGreen (0xff66d78f);

    // Triangle tip region and square corner: (19, 9) lies in the square, outside the triangle.
    EXPECT_EQ (stopped.getPixelAt (13, 13), symbolGreen);
    EXPECT_NE (stopped.getPixelAt (19, 9), symbolGreen);
    EXPECT_LT (uitest::brightness (running.getPixelAt (19, 9)), 40.0f); // dark label colour on green
    EXPECT_GT (running.getPixelAt (40, 4).getGreen(), 150); // the key is lit green
    EXPECT_LT (stopped.getPixelAt (40, 4).getGreen(), 90);

    // The stopped key's faint tint grows under the mouse.
    EXPECT_GT (hovered.getPixelAt (70, 4).getGreen() - hovered.getPixelAt (70, 4).getRed(),
               stopped.getPixelAt (70, 4).getGreen() - stopped.getPixelAt (70, 4).getRed());

    // Text: the words differ in their glyph shapes; their colour is the symbol's.
    auto textPixels = [] (const juce::Image& image, juce::Colour colour)
    {
        int n = 0;
        for (int y = 0; y < 26; ++y)
            for (int x = 26; x < 73; ++x)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;
        return n;
    };
    EXPECT_GT (textPixels (stopped, symbolGreen), 20);
    EXPECT_FALSE (uitest::sameImage (stopped.getClippedImage ({ 26, 0, 47, 26 }), running.getClippedImage ({ 26, 0, 47, 26 })));
}
