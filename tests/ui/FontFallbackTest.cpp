#include "tests/ui/UiTestSupport.h"
#include "ui/Fonts.h"
#include "ui/HardwareLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
const auto loopArrow = (juce::juce_wchar) 0x21bb; // the "Loop" key's arrow
const auto twoWayArrow = (juce::juce_wchar) 0x21c4; // the "Bounce" key's arrow
} // namespace

// The interface font lacks the morph mode keys' loop and two-way arrows; JUCE 7 would draw boxes.
// Those characters come from another installed typeface, the rest stays in the interface font.
TEST (FontFallback, CharactersTheInterfaceFontLacksComeFromAnotherTypeface)
{
    uitest::ScopedDefaultLookAndFeel scoped (ui::getHardwareLookAndFeel());
    const auto font = ui::makeFont (12.0f);
    const auto interfaceName = font.getTypefacePtr()->getName();

    EXPECT_TRUE (ui::hasGlyphFor (font, 'A'));
    EXPECT_TRUE (ui::hasGlyphFor (font, (juce::juce_wchar) 0x2192)); // the one-way arrow it has
    EXPECT_TRUE (ui::hasGlyphFor (font, ' '));
    EXPECT_FALSE (ui::hasGlyphFor (font, loopArrow));
    EXPECT_FALSE (ui::hasGlyphFor (font, twoWayArrow));

    bool installed = false;
    for (const auto& name : juce::Font::findAllTypefaceNames())
        installed = installed || ui::hasGlyphFor (juce::Font (name, 12.0f, 0), twoWayArrow);
    if (! installed)
        GTEST_SKIP() << "no installed typeface has the two-way arrow";

    auto drawnFonts = [] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 120, 30, true);
        uitest::RecordingRenderer context (image);
        {
            juce::Graphics g (context);
            g.setFont (ui::makeFont (12.0f));
            g.setColour (juce::Colours::white);
            ui::drawTextWithFallback (g, text, { 0.0f, 0.0f, 120.0f, 30.0f }, juce::Justification::centred);
        }
        juce::StringArray names;
        for (const auto& glyph : context.glyphs)
            names.add (glyph.font.getTypefacePtr()->getName());
        return names;
    };

    const auto bounce = drawnFonts (juce::String ("A ") + juce::String::charToString (twoWayArrow) + " B");
    ASSERT_EQ (bounce.size(), 3);
    EXPECT_EQ (bounce[0], interfaceName);
    EXPECT_NE (bounce[1], interfaceName);
    EXPECT_EQ (bounce[2], interfaceName);

    const auto plain = drawnFonts ("Sync");
    ASSERT_EQ (plain.size(), 4);
    for (const auto& name : plain)
        EXPECT_EQ (name, interfaceName);
}
