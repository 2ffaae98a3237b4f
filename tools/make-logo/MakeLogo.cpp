// Draws the wordmark: "ORVO" in the interface font, a violet-to-cyan gradient from left to right,
// on a transparent 2113 x 512 canvas, written as an RGBA PNG.
//   orvo_make_logo <font.ttf> <logo.png>

#include "ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    // A wrong argument count exits with 2, while read, font and write failures exit with 1.
    if (argc != 3)
    {
        std::cerr << "usage: orvo_make_logo <font.ttf> <logo.png>\n";
        return 2;
    }

    // Keeps JUCE's GUI subsystems alive for the whole of main; the font, glyph, image and PNG
    // calls below all run inside its scope.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::MemoryBlock fontData;
    // An empty file is refused as well as one that cannot be read.
    if (! juce::File { juce::String (argv[1]) }.loadFileAsData (fontData) || fontData.getSize() == 0)
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    // A typeface with an empty name is treated as unusable.
    if (typeface == nullptr || typeface->getName().isEmpty())
    {
        std::cerr << "not a usable font: " << argv[1] << "\n";
        return 1;
    }

    constexpr int width = 2113;
    constexpr int height = 512;

    juce::Font font (typeface);
    font.setHeight (400.0f);
    // The extra kerning scales with the height (0.08 × 400 = 32 units per gap), so the spacing
    // ratio survives the rescale below.
    font.setExtraKerningFactor (0.08f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "ORVO", 0.0f, 0.0f);
    juce::Path word;
    glyphs.createPath (word);

    // Fit the letters' own outline, not the font's line box, with a small even margin.
    const auto canvas = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (24.0f);
    // The uniform centred fit scales the outline until it meets 2065 wide or 464 high, then
    // centres it in the other direction.
    word.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                             .getTransformToFit (word.getBounds(), canvas));
    const auto bounds = word.getBounds();

    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        // The gradient spans exactly the fitted outline, so accentColourA starts at the first
        // letter's left edge and accentColourB ends at the last letter's right edge.
        g.setGradientFill (juce::ColourGradient (ui::accentColourA,
                                                 bounds.getX(),
                                                 0.0f,
                                                 ui::accentColourB,
                                                 bounds.getRight(),
                                                 0.0f,
                                                 false));
        g.fillPath (word);
    }

    const auto outputFile = juce::File (juce::String (argv[2]));
    // Deleted first because FileOutputStream appends to an existing file, which would leave old
    // bytes ahead of the new PNG.
    outputFile.deleteFile();
    juce::FileOutputStream out (outputFile);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }

    return 0;
}
