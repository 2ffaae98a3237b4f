#include "ui/PianoKeyboard.h"

#include "engine/OrvoAudioProcessor.h"
#include "engine/Parameters.h"
#include "ui/DrawingPrimitives.h"
#include "ui/Fonts.h"
#include "ui/Gradients.h"
#include "ui/KeyboardStrip.h"
#include "ui/Palette.h"
#include "ui/render/BlurredMask.h"
#include "ui/render/KeptBlends.h"
#include "ui/render/PixelPicture.h"
#include "ui/render/RecentlyUsed.h"

#include <algorithm>
#include <cmath>

namespace ui
{
namespace
{

    constexpr int haloWideRadius = 20, haloNarrowRadius = 9, glowRadius = 18, shadowRadius = 3;
    // How far inside a key's face a glow under it may be wrong: one unit in from its edges the
    // face's first fill covers every pixel (as a kept key's copied inside takes it), and there the
    // pixels a glow gets wrong beside what it leaves out fall (the first of a run after it, and on
    // a display of twice the density the half unit resampled from it).
    constexpr int coveredMargin = 1;

    using KeySet = juce::uint32; // bit i set: key i is in the mask
} // namespace

//==============================================================================
// One glow or shadow, blurred and coloured, kept with the place where it is drawn.
struct BlurredLayer
{
    KeptGlow glow;
    bool built = false, leavesKeysOut = false;
};

struct PianoKeyboard::Layers
{
    int width = -1, height = -1;

    // A key's glow by where the key lies (roots share them), and the black keys' shadow per root.
    struct Glow
    {
        juce::Rectangle<int> key;
        BlurredLayer layer;
    };

    RecentlyUsed<Glow, 24> glows;
    std::array<BlurredLayer, 12> blackShadows;

    // A key as drawKey draws it, by its place and look: inside its round corners it is opaque.
    using KeyLook = std::array<juce::uint32, 6>;
    struct KeyPicture
    {
        KeyLook look {};
        PixelPicture picture;
    };

    RecentlyUsed<KeyPicture, 64> keyPictures;

    // The halo and the keyboard with no key sounding, per root and set of enabled keys: a host
    // switching keys back and forth finds each set it has shown before.
    struct ForKeys
    {
        juce::uint32 keys = 0;
        BlurredLayer haloWide, haloNarrow;
        PixelPicture silent;
    };

    RecentlyUsed<ForKeys, 4> forKeys;

    ForKeys& of (juce::uint32 keys)
    {
        return forKeys.find ([keys] (const ForKeys& e)
                             { return e.keys == keys; },
                             [keys] (ForKeys& e)
                             { e.keys = keys; });
    }

    PixelPicture& pictureOf (const KeyLook& look)
    {
        return keyPictures.find ([&look] (const KeyPicture& e)
                                 { return e.look == look; },
                                 [&look] (KeyPicture& e)
                                 { e.look = look; })
            .picture;
    }

    BlurredLayer& glowOf (juce::Rectangle<int> key)
    {
        return glows.find ([key] (const Glow& e)
                           { return e.key == key; },
                           [key] (Glow& e)
                           { e.key = key; })
            .layer;
    }
};

//==============================================================================
PianoKeyboard::PianoKeyboard (OrvoAudioProcessor& p, char letter, int scale, juce::Colour accent) :
    processor (&p),
    scaleIndex (scale),
    accentColour (accent),
    layers (std::make_unique<Layers>()),
    kept (std::make_unique<KeptPixels> (4))
{
    for (size_t i = 0; i < 12; ++i)
    {
        const auto id = juce::String::charToString ((juce::juce_wchar) letter) + "Note" + juce::String ((int) i);

        if (auto* parameter = p.parameters.getParameter (id))
        {
            // Painted by the owner's refresh, once however many changes arrive before it.
            noteAttachments[i] = std::make_unique<DeferredAttachment> (*parameter, [this, i] (float value)
                                                                       { noteEnabled[i] = value > 0.5f; });
            noteAttachments[i]->sendInitialUpdate();
        }
    }

    // The root as the notes: host automation may move it at every block, and the keyboard shows one
    // root and set of keys per refresh, so a repaint between two (a fade) finds what it drew.
    if (auto* parameter = p.parameters.getParameter (juce::String::charToString ((juce::juce_wchar) letter) + "Root"))
    {
        rootAttachment = std::make_unique<DeferredAttachment> (*parameter, [this] (float value)
                                                               { shownRoot = (int) value; });
        rootAttachment->sendInitialUpdate();
    }
}

PianoKeyboard::~PianoKeyboard()
{
    rootAttachment.reset();
    for (auto& attachment : noteAttachments)
        attachment.reset();
}

//==============================================================================
int PianoKeyboard::getRoot() const
{
    return ((shownRoot % 12) + 12) % 12;
}

PianoKeyboard::KeyPlace PianoKeyboard::getKeyPlace (int key) const
{
    const auto root = getRoot();
    int whites = 0;

    for (int i = 0; i < key; ++i)
        if (! isBlackKey (root + i))
            ++whites;

    return { isBlackKey (root + key), whites };
}

juce::Rectangle<float> PianoKeyboard::whiteKeyBounds (int whiteIndex) const
{
    const auto w = (float) juce::jmax (getWidth() - 10, 0), h = (float) juce::jmax (getHeight() - 10, 0);
    const auto kw = w / 7.0f;
    return { (float) whiteIndex * kw + 5.0f, 5.0f, kw, h };
}

juce::Rectangle<float> PianoKeyboard::whiteKeyFaceBounds (int whiteIndex) const
{
    const auto w = (float) juce::jmax (getWidth() - 10, 0), h = (float) juce::jmax (getHeight() - 10, 0);
    const auto kw = w / 7.0f;
    return { (float) whiteIndex * kw + 6.0f, 6.0f, juce::jmax (kw - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) };
}

juce::Rectangle<float> PianoKeyboard::blackKeyBounds (int whitesBefore) const
{
    const auto w = (float) juce::jmax (getWidth() - 10, 0), h = (float) juce::jmax (getHeight() - 10, 0);
    const auto kw = w / 7.0f;
    const auto bw = kw * 0.62f;
    const auto border = (float) whitesBefore * kw;
    // Pushed against the ends when the octave starts or ends on a black key.
    const auto cx = bw / 2.0f > border ? bw / 2.0f : juce::jmin (w - bw / 2.0f, border);
    return { cx + 5.0f - bw / 2.0f, 5.0f, bw, h * 0.6f };
}

int PianoKeyboard::keyAt (juce::Point<float> position) const
{
    const auto x = position.x, y = position.y;

    for (int i = 0; i < 12; ++i)
    {
        const auto place = getKeyPlace (i);
        if (! place.isBlack)
            continue;

        const auto r = blackKeyBounds (place.number);
        if (x >= r.getX() && y >= 5.0f && x < r.getRight() && y < r.getBottom())
            return i;
    }

    for (int i = 0; i < 12; ++i)
    {
        const auto place = getKeyPlace (i);
        if (place.isBlack)
            continue;

        const auto r = whiteKeyBounds (place.number);
        if (x >= r.getX() && y >= 5.0f && x < r.getRight() && y < r.getBottom())
            return i;
    }

    return -1;
}

void PianoKeyboard::mouseDown (const juce::MouseEvent& event)
{
    const auto key = keyAt (event.position);

    if (key >= 0 && noteAttachments[(size_t) key] != nullptr)
    {
        noteAttachments[(size_t) key]->setValueAsCompleteGesture (noteEnabled[(size_t) key] ? 0.0f : 1.0f);
        // The player's own click shows at once.
        repaint();
    }
}

bool PianoKeyboard::refreshFromParameters()
{
    bool changed = rootAttachment != nullptr && rootAttachment->update();
    for (auto& attachment : noteAttachments)
        if (attachment != nullptr)
            changed = attachment->update() || changed;

    return changed;
}

//==============================================================================
juce::Path PianoKeyboard::keyShape (int key) const
{
    const auto place = getKeyPlace (key);
    return place.isBlack ? makeKeyPath (blackKeyBounds (place.number), 3.0f)
                         : makeKeyPath (whiteKeyFaceBounds (place.number), 4.0f);
}

int PianoKeyboard::keyParts (bool enabled, bool pressed)
{
    // The face; the top light, or, pressed, the sink, both side shades and the top light; the lip
    // of a switched-off key.
    return 1 + (pressed ? 4 : 1) + (enabled ? 0 : 1);
}

void PianoKeyboard::drawKey (juce::Graphics& g, juce::Rectangle<float> r, float radius, bool enabled, bool pressed, bool isWhite) const
{
    for (int part = 0; part < keyParts (enabled, pressed); ++part)
        drawKeyPart (g, r, radius, enabled, pressed, isWhite, part);
}

void PianoKeyboard::drawKeyPart (juce::Graphics& g, juce::Rectangle<float> r, float radius, bool enabled, bool pressed, bool isWhite, int part) const
{
    const auto k = pressed ? 0.96f : 1.0f;
    const auto shade = [k] (juce::Colour c)
    { return c.withMultipliedBrightness (k); };
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto path = makeKeyPath (r, radius);

    if (part == 0)
    {
        juce::ColourGradient face;
        if (enabled)
        {
            face = verticalGradient (shade (accentColour.interpolatedWith (juce::Colours::white, 0.06f)),
                                     shade (accentColour.interpolatedWith (juce::Colours::black, 0.12f)),
                                     r);
            face.addColour (0.5, shade (accentColour));
        }
        else if (isWhite)
        {
            face = verticalGradient (shade (juce::Colour (0xff2a2c32)), shade (juce::Colour (0xff131418)), r);
            face.addColour (0.7, shade (juce::Colour (0xff1c1d22)));
        }
        else
        {
            face = verticalGradient (shade (juce::Colour (0xff1c1d22)), shade (juce::Colour (0xff050506)), r);
            face.addColour (0.7, shade (juce::Colour (0xff0a0b0d)));
        }
        g.setGradientFill (face);
        g.fillPath (path);
        return;
    }

    // The rest lies within the face.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (path);

    if (! pressed && part == 1)
    {
        g.setColour (juce::Colours::white.withAlpha (enabled ? 0.7f : (isWhite ? 0.08f : 0.1f)));
        g.drawLine (x + 2.0f, y + 1.0f, x + w - 2.0f, y + 1.0f, enabled ? 1.4f : 1.0f);
    }
    else if (pressed && part == 1)
    {
        auto sink = verticalGradient (shade (clearBlack), shade (juce::Colours::black.withAlpha (0.32f)), r);
        sink.addColour (0.35, shade (juce::Colours::black.withAlpha (0.1f)));
        g.setGradientFill (sink);
        g.fillPath (path);
    }
    else if (pressed && part == 2)
    {
        g.setGradientFill (linearGradient (shade (juce::Colours::black.withAlpha (0.35f)), { x, y }, shade (clearBlack), { x + 3.0f, y }));
        g.fillRect (x, y, 3.0f, h);
    }
    else if (pressed && part == 3)
    {
        g.setGradientFill (linearGradient (shade (clearBlack), { x + w - 3.0f, y }, shade (juce::Colours::black.withAlpha (0.35f)), { x + w, y }));
        g.fillRect (x + w - 3.0f, y, 3.0f, h);
    }
    else if (pressed && part == 4)
    {
        g.setColour (shade (juce::Colours::white.withAlpha (enabled ? 0.5f : 0.1f)));
        g.drawLine (x + 2.0f, y + 1.0f, x + w - 2.0f, y + 1.0f, 1.0f);
    }
    else
    {
        // A dark lip at the bottom of a switched-off key.
        const auto lip = juce::jmin (h * 0.16f, 10.0f);
        const juce::Rectangle<float> lipArea (x, y + h - lip, w, lip);
        g.setGradientFill (verticalGradient (shade (clearBlack), shade (juce::Colours::black.withAlpha (0.5f)), lipArea));
        g.fillRect (lipArea);
    }
}

void PianoKeyboard::drawKeptKey (juce::Graphics& g, bool useCache, juce::Rectangle<float> r, float radius, bool enabled, bool pressed, bool isWhite)
{
    // Inside its round corners the face's first fill covers every pixel: there a key is the same
    // over anything, and is copied from its picture; only its edges are drawn.
    const auto left = (int) std::ceil (r.getX()) + 1, right = (int) std::floor (r.getRight()) - 1;
    const auto top = (int) std::ceil (r.getY() + radius) + 1, bottom = (int) std::floor (r.getBottom() - radius) - 1;
    if (! useCache || right - left < 4 || bottom - top < 4)
    {
        drawKey (g, r, radius, enabled, pressed, isWhite);
        return;
    }

    const juce::Rectangle<int> inside (left, top, right - left, bottom - top);
    const Layers::KeyLook look { stateWord (r.getX()), stateWord (r.getY()), stateWord (r.getWidth()), stateWord (r.getHeight()), stateWord (radius), (enabled ? 1u : 0u) | (pressed ? 2u : 0u) | (isWhite ? 4u : 0u) };
    auto& picture = currentLayers().pictureOf (look);
    const auto grid = pixelGridOf (g);
    const auto area = r.getSmallestIntegerContainer().expanded (2);
    if (! picture.isFor (grid, area))
    {
        picture.create (grid, area, false);
        picture.paintOver ([&] (juce::Graphics& kg)
                           { drawKey (kg, r, radius, enabled, pressed, isWhite); });
    }

    picture.drawOpaque (g, inside);

    // The edges blend the same pixels over whatever halo lies beneath them.
    static KeptBlends edges (128);
    const juce::Graphics::ScopedSaveState saved (g);
    g.excludeClipRegion (inside);
    edges.draw (g,
                area,
                { look[0], look[1], look[2], look[3], look[4], look[5], accentColour.getARGB() },
                keyParts (enabled, pressed),
                [&] (juce::Graphics& eg, int part)
                { drawKeyPart (eg, r, radius, enabled, pressed, isWhite, part); });
}

void PianoKeyboard::drawKeyLight (juce::Graphics& g, juce::Rectangle<float> r, float radius, int velocity) const
{
    const auto level = juce::jmax ((float) velocity / 127.0f, 0.18f);
    const auto top = r.getBottom() - r.getHeight() * level;

    g.saveState();
    g.reduceClipRegion (makeKeyPath (r, radius));
    const juce::Rectangle<float> light (r.getX(), top, r.getWidth(), r.getHeight() * level);
    g.setGradientFill (verticalGradient (playColour.withAlpha (0.0f), playColour.withAlpha (0.55f), light));
    g.fillRect (light);
    g.restoreState();
}

//==============================================================================
PianoKeyboard::Sounding PianoKeyboard::readSounding() const
{
    // Four separate atomics: a paint may mix two notes, which the next repaint corrects.
    Sounding sounding;
    sounding.lit = processor->soundingNote.load() >= 0 && processor->lastNoteScale.load() == scaleIndex;
    sounding.key = processor->lastPitchClass.load();
    sounding.velocity = processor->lastVelocity.load();
    return sounding;
}

void PianoKeyboard::paint (juce::Graphics& g)
{
    // The refresh repaints the keyboard whether or not anything changed (the other scale's note,
    // a rest, the same note held): its pixels are kept per what it shows.
    const auto sounding = readSounding();
    KeySet enabledKeys = 0;
    for (int i = 0; i < 12; ++i)
        enabledKeys |= noteEnabled[(size_t) i] ? (1u << i) : 0u;

    const DrawingState shown { enabledKeys,
                               (juce::uint32) getRoot(),
                               sounding.lit ? (juce::uint32) sounding.key : 0xffffffffu,
                               sounding.lit ? (juce::uint32) sounding.velocity : 0u,
                               (juce::uint32) getWidth(),
                               (juce::uint32) getHeight(),
                               accentColour.getARGB() };
    kept->draw (g, getLocalBounds(), shown, [this, sounding] (juce::Graphics& kg)
                { paintKeyboard (kg, true, sounding); });
}

void PianoKeyboard::paintWithoutCache (juce::Graphics& g)
{
    paintKeyboard (g, false, readSounding());
}

void PianoKeyboard::paintKeyboard (juce::Graphics& g, bool useCache, Sounding sounding)
{
    const auto bounds = getLocalBounds();
    // Inside the well's round corners every pixel is opaque: there the silent keyboard is copied
    // and only the sounding key's reach is drawn again; the rim is drawn as it is.
    const auto interior = bounds.reduced (3);

    if (! useCache || interior.getWidth() < 3 || interior.getHeight() < 3)
    {
        drawKeyboard (g, useCache, sounding, bounds, true);
        return;
    }

    KeySet enabledKeys = 0;
    for (int i = 0; i < 12; ++i)
        enabledKeys |= noteEnabled[(size_t) i] ? (1u << i) : 0u;

    // Always through the kept keyboard without a sounding key: drawn there, at the picture's own
    // place, its edges fall a shade differently than drawn at the window's, and a state must look
    // the same the first time and every time after.
    const auto shownKeys = ((juce::uint32) getRoot() << 12) | enabledKeys;
    const auto grid = pixelGridOf (g);
    auto& silent = currentLayers().of (shownKeys).silent;
    if (! silent.isFor (grid, bounds))
    {
        silent.create (grid, bounds, false);
        silent.paintOver ([&] (juce::Graphics& sg)
                          { drawKeyboard (sg, true, {}, bounds, true); });
    }

    silent.drawOpaque (g, interior);

    if (sounding.lit && sounding.key >= 0 && sounding.key < 12)
    {
        const auto reach = keyShape (sounding.key).getBounds().getSmallestIntegerContainer().expanded (2 * glowRadius + 1).getIntersection (interior);
        // The renderer blends the columns at the ends of a clip a shade differently: the reach is
        // drawn a column wider either side, and the silent keyboard (the same there) put back.
        const auto redraw = reach.expanded (1, 0).getIntersection (interior);
        g.saveState();
        g.reduceClipRegion (redraw);
        drawKeyboard (g, true, sounding, redraw, true);
        g.restoreState();

        for (const auto& extra : { redraw.withRight (reach.getX()), redraw.withLeft (reach.getRight()) })
        {
            const auto shown = extra.getIntersection (interior);
            if (shown.isEmpty())
                continue;

            silent.drawOpaque (g, shown);
        }
    }

    // The rim around the interior as it is, the sounding key's glow included.
    g.saveState();
    g.excludeClipRegion (interior);
    drawKeyboard (g, true, sounding, bounds, false);
    g.restoreState();
}

PianoKeyboard::Layers& PianoKeyboard::currentLayers()
{
    auto& cache = *layers;
    if (cache.width != getWidth() || cache.height != getHeight())
    {
        cache = Layers();
        cache.width = getWidth();
        cache.height = getHeight();
    }

    return cache;
}

void PianoKeyboard::drawWell (juce::Graphics& g, bool useCache)
{
    const auto bounds = getLocalBounds();
    const auto interior = bounds.reduced (3);
    if (! useCache || interior.getWidth() < 3 || interior.getHeight() < 3)
    {
        drawInsetWell (g, bounds.toFloat(), 8.0f);
        return;
    }

    // Inside the round corners the well's first fill is opaque, so its picture there is what
    // drawing it over anything gives.
    const auto grid = pixelGridOf (g);
    if (! well.isFor (grid, bounds))
    {
        well.create (grid, bounds, false);
        well.paintOver ([bounds] (juce::Graphics& wg)
                        { drawInsetWell (wg, bounds.toFloat(), 8.0f); });
    }

    well.drawOpaque (g, interior);

    const juce::Graphics::ScopedSaveState saved (g);
    g.excludeClipRegion (interior);
    drawInsetWell (g, bounds.toFloat(), 8.0f);
}

juce::RectangleList<int> PianoKeyboard::coveredByKeys() const
{
    juce::RectangleList<int> covered;
    // Each face less its round corners: a cross of a tall and a wide rectangle.
    const auto inside = [&covered] (juce::Rectangle<float> face, float cornerRadius)
    {
        const auto left = (int) std::ceil (face.getX()) + coveredMargin;
        const auto top = (int) std::ceil (face.getY()) + coveredMargin;
        const auto right = (int) std::floor (face.getRight()) - coveredMargin;
        const auto bottom = (int) std::floor (face.getBottom()) - coveredMargin;
        const auto corner = (int) std::ceil (cornerRadius);
        for (const auto inset : { juce::Point<int> (corner, 0), { 0, corner } })
            if (right - left > 2 * inset.x && bottom - top > 2 * inset.y)
                covered.add ({ left + inset.x, top + inset.y, right - left - 2 * inset.x, bottom - top - 2 * inset.y });
    };

    for (int i = 0; i < 12; ++i)
    {
        const auto place = getKeyPlace (i);
        if (place.isBlack)
            inside (blackKeyBounds (place.number), 3.0f);
        else
            inside (whiteKeyFaceBounds (place.number), 4.0f);
    }

    return covered;
}

void PianoKeyboard::drawKeyboard (juce::Graphics& g, bool useCache, Sounding sounding, juce::Rectangle<int> only, bool keysToo)
{
    const auto lit = sounding.lit;
    const auto litKey = sounding.key;
    const auto velocity = sounding.velocity;
    const auto root = getRoot();
    const auto width = getWidth(), height = getHeight();
    const auto bounds = getLocalBounds();
    const auto misses = [only] (juce::Rectangle<float> r)
    { return ! r.getSmallestIntegerContainer().intersects (only); };

    auto& cache = useCache ? currentLayers() : *layers;

    // The keys in the set filled white on a transparent image of the area.
    const auto renderMask = [this] (KeySet keys, juce::Rectangle<int> area)
    {
        juce::Image mask (juce::Image::ARGB, juce::jmax (area.getWidth(), 1), juce::jmax (area.getHeight(), 1), true);
        juce::Graphics mg (mask);
        mg.setOrigin (-area.getPosition());
        mg.setColour (juce::Colours::white);
        for (int i = 0; i < 12; ++i)
            if ((keys >> i) & 1u)
                mg.fillPath (keyShape (i));
        return mask;
    };

    // The two halos fill the same keys: the wider one's mask serves the narrower one too.
    struct
    {
        KeySet keys = 0;
        juce::Rectangle<int> area;
        juce::Image image;
    } lastMask;

    const auto maskOf = [&] (KeySet keys, juce::Rectangle<int> area)
    {
        if (lastMask.image.isValid() && lastMask.keys == keys && lastMask.area.contains (area) && ! area.isEmpty())
            return lastMask.image.getClippedImage (area - lastMask.area.getPosition());

        lastMask = { keys, area, renderMask (keys, area) };
        return lastMask.image;
    };

    // Glow or shadow of a set of keys. Uncached, the mask has the widget's size and is blurred
    // now; cached, it covers only the keys and the blur's reach (2 x radius passes), which gives
    // the same pixels, and is blurred and coloured once.
    // A layer drawn under every key (coverable) need not be blurred, coloured or drawn where the
    // keys' faces cover it.
    const auto drawLayer = [&] (KeySet keys, juce::Colour colour, int radius, juce::Point<int> offset, BlurredLayer& slot, bool coverable = false)
    {
        if (width < 3 || height < 3)
            return;

        if (! useCache)
        {
            drawMaskShadow (g, renderMask (keys, bounds), colour, radius, offset);
            return;
        }

        // On a grid of whole pixels per unit: resampled by a fraction, the halo's pixels at the
        // edges of what the keys cover come out other than filling the whole mask gives.
        const auto grid = pixelGridOf (g);
        const auto leaveKeysOut = coverable && juce::approximatelyEqual (grid.scale, std::round (grid.scale))
                                  && grid.offset.isOrigin();
        if (! slot.built || slot.glow.colour != colour || slot.leavesKeysOut != leaveKeysOut)
        {
            juce::Rectangle<float> reach;
            for (int i = 0; i < 12; ++i)
                if ((keys >> i) & 1u)
                    reach = reach.getUnion (keyShape (i).getBounds());

            const auto area = reach.getSmallestIntegerContainer().expanded (2 * radius + 1).getIntersection (bounds);
            auto covered = leaveKeysOut ? coveredByKeys() : juce::RectangleList<int>();
            covered.clipTo (area);
            covered.offsetAll (-area.getPosition());
            slot.glow = KeptGlow::make (blurMask (maskOf (keys, area), radius, covered), area.getPosition(), colour, covered);
            slot.built = true;
            slot.leavesKeysOut = leaveKeysOut;
        }

        slot.glow.draw (g, offset);
    };

    drawWell (g, useCache);

    KeySet enabledKeys = 0, blackKeys = 0;
    for (int i = 0; i < 12; ++i)
    {
        enabledKeys |= noteEnabled[(size_t) i] ? (1u << i) : 0u;
        blackKeys |= getKeyPlace (i).isBlack ? (1u << i) : 0u;
    }

    // The accent halo around every enabled key.
    if (width > 0 && height > 0 && enabledKeys != 0)
    {
        BlurredLayer unused;
        auto* halos = useCache ? &cache.of (((juce::uint32) root << 12) | enabledKeys) : nullptr;
        drawLayer (enabledKeys, accentColour.withAlpha (0.28f), haloWideRadius, {}, halos != nullptr ? halos->haloWide : unused, true);
        drawLayer (enabledKeys, accentColour.withAlpha (0.55f), haloNarrowRadius, {}, halos != nullptr ? halos->haloNarrow : unused, true);
    }

    const auto isLitKey = [lit, litKey] (int i)
    { return lit && i == litKey; };
    const auto glowSlot = [this, &cache, litKey]() -> BlurredLayer&
    { return cache.glowOf (keyShape (juce::jlimit (0, 11, litKey)).getBounds().getSmallestIntegerContainer()); };

    // White keys; the glow of a lit one lies under the black keys.
    for (int i = 0; i < 12; ++i)
    {
        const auto place = getKeyPlace (i);
        if (place.isBlack)
            continue;

        const auto r = whiteKeyFaceBounds (place.number);
        const auto pressed = isLitKey (i);

        if (pressed)
            drawLayer (1u << i, playColour.withAlpha (0.85f), glowRadius, {}, glowSlot());

        if (! keysToo || misses (r))
            continue;

        drawKeptKey (g, useCache, r, 4.0f, noteEnabled[(size_t) i], pressed, true);

        if (pressed)
            drawKeyLight (g, r, 4.0f, velocity);

        g.setFont (makeFont (14.0f));
        g.setColour (pressed || noteEnabled[(size_t) i] ? juce::Colours::black.withAlpha (0.72f) : juce::Colour (0xff7a7f90));
        g.drawText (noteNames[(root + i) % 12],
                    juce::Rectangle<int> (juce::roundToInt (r.getX()), juce::roundToInt (r.getBottom() - 18.0f), juce::roundToInt (r.getWidth()), 18),
                    juce::Justification::centred,
                    true);
    }

    const auto w = (float) juce::jmax (width - 10, 0), h = (float) juce::jmax (height - 10, 0);
    const auto kw = w / 7.0f;
    for (int j = 1; j <= 6 && keysToo; ++j)
    {
        const auto x = (float) j * kw + 5.0f;
        if (misses ({ x - 2.0f, 5.0f, 4.0f, h }))
            continue;

        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawLine (x - 0.6f, 5.0f, x - 0.6f, h + 5.0f, 1.8f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawLine (x + 0.8f, 5.0f, x + 0.8f, h + 5.0f, 1.0f);
    }

    drawLayer (blackKeys, juce::Colours::black.withAlpha (0.8f), shadowRadius, { 0, 2 }, cache.blackShadows[(size_t) root]);

    for (int i = 0; i < 12; ++i)
    {
        const auto place = getKeyPlace (i);
        if (! place.isBlack)
            continue;

        const auto r = blackKeyBounds (place.number);
        if (! keysToo || misses (r))
            continue;

        drawKeptKey (g, useCache, r, 3.0f, noteEnabled[(size_t) i], isLitKey (i), false);
        if (isLitKey (i))
            drawKeyLight (g, r, 3.0f, velocity);
    }

    // A lit black key glows over its white neighbours, then is drawn again on top of its glow.
    if (lit && litKey >= 0 && litKey < 12 && width > 0 && getKeyPlace (litKey).isBlack)
    {
        const auto r = blackKeyBounds (getKeyPlace (litKey).number);
        drawLayer (1u << litKey, playColour.withAlpha (0.85f), glowRadius, {}, glowSlot());
        if (keysToo)
        {
            drawKeptKey (g, useCache, r, 3.0f, noteEnabled[(size_t) litKey], true, false);
            drawKeyLight (g, r, 3.0f, velocity);
        }
    }
}
} // namespace ui
