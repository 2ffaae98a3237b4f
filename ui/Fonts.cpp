#include "ui/Fonts.h"

#include "ui/render/RecentlyUsed.h"

#include <map>
#include <utility>

namespace ui
{
namespace
{
    juce::Path outlineOf (const juce::Font& font, juce::juce_wchar c)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, juce::String::charToString (c), 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline;
    }

    juce::String fontKey (const juce::Font& font)
    {
        return font.getTypefaceName() + "/" + font.getTypefaceStyle() + "/" + (font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getName() : juce::String());
    }

    // A character no typeface carries (the last private-use code point): its outline is the
    // typeface's box for missing glyphs.
    constexpr juce::juce_wchar surelyMissing = 0x10fffd;

    // hasGlyphFor with the font's key made once by the caller (message thread only).
    bool hasGlyphFor (const juce::String& key, const juce::Font& font, juce::juce_wchar c)
    {
        if (juce::CharacterFunctions::isWhitespace (c))
            return true;

        static std::map<std::pair<juce::String, juce::juce_wchar>, bool> known;
        const auto entry = std::make_pair (key, c);
        if (const auto found = known.find (entry); found != known.end())
            return found->second;

        const auto has = outlineOf (font, c) != outlineOf (font, surelyMissing);
        known.emplace (entry, has);
        return has;
    }

    // The font for c: font itself, or the first installed typeface, at font's size and style, that
    // has c; remembered per typeface and character (message thread only).
    juce::Font fontFor (const juce::String& fontsKey, const juce::Font& font, juce::juce_wchar c)
    {
        if (hasGlyphFor (fontsKey, font, c))
            return font;

        static std::map<std::pair<juce::String, juce::juce_wchar>, juce::String> fallbacks;
        const auto key = std::make_pair (fontsKey, c);
        auto found = fallbacks.find (key);
        if (found == fallbacks.end())
        {
            // The usual symbol-rich faces first, so that the whole list is rarely opened.
            const auto installed = juce::Font::findAllTypefaceNames();
            juce::StringArray candidates;
            for (const auto* usual : { "Segoe UI Symbol", "Apple Symbols", "DejaVu Sans", "Noto Sans Symbols", "Noto Sans Symbols 2" })
                if (installed.contains (usual))
                    candidates.add (usual);
            candidates.addArray (installed);

            juce::String name;
            for (const auto& candidate : candidates)
            {
                if (ui::hasGlyphFor (juce::Font (candidate, font.getHeight(), font.getStyleFlags()), c))
                {
                    name = candidate;
                    break;
                }
            }
            found = fallbacks.emplace (key, name).first;
        }

        return found->second.isEmpty() ? font : juce::Font (found->second, font.getHeight(), font.getStyleFlags());
    }
} // namespace

bool hasGlyphFor (const juce::Font& font, juce::juce_wchar c)
{
    return hasGlyphFor (fontKey (font), font, c);
}

void drawTextWithFallback (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification)
{
    const auto font = g.getCurrentFont();

    // The window draws the same few labels at every frame of a fade: whether a font has all of a
    // text's characters is kept per font and text.
    struct Coverage
    {
        juce::Font font;
        juce::String text;
        bool complete = true;
    };
    static RecentlyUsed<Coverage, 48> coverages;

    const auto& coverage = coverages.find ([&] (const Coverage& c)
                                           { return c.text == text && c.font == font; },
                                           [&] (Coverage& c)
                                           {
                                               c.font = font;
                                               c.text = text;
                                               const auto key = fontKey (font);
                                               for (auto p = text.getCharPointer(); ! p.isEmpty() && c.complete;)
                                                   c.complete = hasGlyphFor (key, font, p.getAndAdvance());
                                           });

    if (coverage.complete)
    {
        g.drawText (text, area, justification, true);
        return;
    }

    // Runs of characters that share a font, laid end to end on one baseline.
    const auto key = fontKey (font);
    juce::GlyphArrangement glyphs;
    float x = 0.0f;
    juce::String run;
    juce::Font runFont = font;
    auto flush = [&]
    {
        if (run.isEmpty())
            return;
        glyphs.addLineOfText (runFont, run, x, 0.0f);
        x = glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight();
        run.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto charFont = juce::CharacterFunctions::isWhitespace (c) ? runFont : fontFor (key, font, c);
        if (! (charFont == runFont))
        {
            flush();
            runFont = charFont;
        }
        run += juce::String::charToString (c);
    }
    flush();

    // Too long for one line: the plain drawing with its ellipsis.
    if (glyphs.getBoundingBox (0, -1, true).getWidth() > area.getWidth())
    {
        g.drawText (text, area, justification, true);
        return;
    }

    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);
    glyphs.draw (g);
}
} // namespace ui
