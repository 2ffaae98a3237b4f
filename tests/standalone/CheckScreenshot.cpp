// Checks a picture of the standalone program's window (a binary PPM from orvo_close_window grab)
// while a demonstration set-up plays: the product's panel is there, not a blank or generic window,
// with the running lamp lit and lit keys on the scale keyboards. Saves it as a PNG for looking at.
// Usage: orvo_check_screenshot WINDOW.ppm OUTPUT.png
//        orvo_check_screenshot --lamp WINDOW.ppm   prints whether the running lamp is lit ("lit" or
//                                                  "dark")

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <set>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "orvo_check_screenshot: %s\n", message.toRawUTF8());
    return 1;
}

juce::Image readPpm (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};

    // "P6\n<width> <height>\n255\n" then RGB triplets.
    const auto* bytes = static_cast<const char*> (data.getData());
    juce::StringArray header;
    size_t pos = 0;
    while (header.size() < 4 && pos < data.getSize())
    {
        juce::String token;
        while (pos < data.getSize() && ! juce::CharacterFunctions::isWhitespace (bytes[pos]))
            token << bytes[pos++];
        ++pos;
        if (token.isNotEmpty())
            header.add (token);
    }

    const auto width = header[1].getIntValue(), height = header[2].getIntValue();
    if (header[0] != "P6" || width <= 0 || height <= 0 || data.getSize() < pos + (size_t) (width * height * 3))
        return {};

    juce::Image image (juce::Image::RGB, width, height, false);
    const auto* rgb = reinterpret_cast<const juce::uint8*> (bytes + pos);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, rgb += 3)
            image.setPixelAt (x, y, juce::Colour (rgb[0], rgb[1], rgb[2]));

    return image;
}

bool near (juce::Colour c, juce::Colour target, int tolerance)
{
    return std::abs (c.getRed() - target.getRed()) <= tolerance && std::abs (c.getGreen() - target.getGreen()) <= tolerance
           && std::abs (c.getBlue() - target.getBlue()) <= tolerance;
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour target, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (image.getPixelAt (x, y), target, tolerance) ? 1 : 0;
    return count;
}
// The editor fills the window's content area at the bottom, inside equal side borders.
constexpr int editorWidth = 920, editorHeight = 738;

juce::Point<int> editorOrigin (const juce::Image& window)
{
    const auto border = (window.getWidth() - editorWidth) / 2;
    return { border, window.getHeight() - editorHeight - border };
}

// The running lamp (playColour) at (288, 30) of the editor.
bool lampIsLit (const juce::Image& window)
{
    return countNear (window, juce::Rectangle<int> (282, 24, 13, 13) + editorOrigin (window), juce::Colour (0xff22c55e), 70) >= 20;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && juce::String (argv[1]) == "--lamp")
    {
        const auto window = readPpm (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        if (! window.isValid() || window.getWidth() < editorWidth || window.getHeight() < editorHeight)
            return fail ("cannot read the picture of the window");

        std::printf ("%s\n", lampIsLit (window) ? "lit" : "dark");
        return 0;
    }

    if (argc != 3)
        return fail ("usage: orvo_check_screenshot WINDOW.ppm OUTPUT.png | --lamp WINDOW.ppm");

    const auto window = readPpm (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! window.isValid())
        return fail ("cannot read the picture");

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    output.getParentDirectory().createDirectory();
    output.deleteFile();
    {
        juce::FileOutputStream out (output);
        juce::PNGImageFormat().writeImageToStream (window, out);
    }

    if (window.getWidth() < editorWidth || window.getHeight() < editorHeight)
        return fail ("the window is smaller than the product's window: " + juce::String (window.getWidth()) + " x " + juce::String (window.getHeight()));

    const auto origin = editorOrigin (window);
    const auto area = [&] (int x, int y, int w, int h)
    { return juce::Rectangle<int> (x, y, w, h) + origin; };

    if (! lampIsLit (window))
        return fail ("the running lamp is not lit");

    // Enabled keys lit in the scales' colours on the two keyboards.
    const auto litA = countNear (window, area (22, 178, 421, 98), juce::Colour (0xff7c3aed), 60);
    const auto litB = countNear (window, area (477, 178, 421, 98), juce::Colour (0xff06b6d4), 60);
    if (litA < 1500 || litB < 1500)
        return fail ("no lit keys on the keyboards (" + juce::String (litA) + ", " + juce::String (litB) + " pixels)");

    // The brushed panel and its plates: many shades, dark overall.
    std::set<juce::uint32> shades;
    double sum = 0.0;
    for (int y = 0; y < editorHeight; y += 3)
        for (int x = 0; x < editorWidth; x += 3)
        {
            const auto c = window.getPixelAt (origin.x + x, origin.y + y);
            shades.insert (c.getARGB());
            sum += c.getPerceivedBrightness();
        }

    const auto mean = sum / (double) ((editorHeight / 3 + 1) * (editorWidth / 3 + 1));
    if (shades.size() < 2000 || mean > 0.35)
        return fail ("this is not the hardware panel (" + juce::String ((int) shades.size()) + " shades, mean brightness " + juce::String (mean, 2) + ")");

    std::printf ("orvo_check_screenshot: window %d x %d, lit key pixels %d / %d, %d shades\n", window.getWidth(), window.getHeight(), litA, litB, (int) shades.size());
    return 0;
}
