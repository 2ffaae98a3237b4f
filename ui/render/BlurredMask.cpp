#include "ui/render/BlurredMask.h"

#include "ui/render/SoftwareTarget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace ui
{
namespace
{
    bool isBlurrable (const juce::Image& mask)
    {
        return mask.isValid() && mask.getWidth() > 2 && mask.getHeight() > 2;
    }

    // One pass of the three-pixel average, each pixel from the pass before with zero beyond the
    // ends and the framework's rounding, so that kept and freshly blurred layers agree to the bit.
    // Written over whole lines (a row, or the same column of three rows) so that it vectorises.
    inline juce::uint16 average (juce::uint16 before, juce::uint16 at, juce::uint16 after)
    {
        // x / 3 for x below 2^15 as the high half of a 16-bit multiply, which the vector units do
        // eight at a time.
        const auto sum = (juce::uint16) (before + at + after + 1);
        return (juce::uint16) (((juce::uint32) sum * 21846u) >> 16);
    }

    // One pass along the columns of a strip: each of count rows from the row above, itself and
    // the row below (from, whose first row is the one above the first). Wider vector units do it
    // in fewer steps where the processor has them (with GCC: clang clones no template).
    template <size_t width>
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
    __attribute__ ((target_clones ("avx2", "default")))
#endif
    void averageRows (const juce::uint16* from, juce::uint16* to, size_t count)
    {
        for (size_t y = 0; y < count; ++y, from += width, to += width)
            for (size_t x = 0; x < width; ++x)
                to[x] = average (from[x], from[x + width], from[x + 2 * width]);
    }

    // Copies between an image's line and a buffer; one pixel per byte (a single-channel image's
    // usual layout) as a straight loop that vectorises.
    template <typename Value>
    void readPixels (Value* out, const juce::uint8* in, size_t count, size_t stride)
    {
        if (stride == 1)
            for (size_t i = 0; i < count; ++i)
                out[i] = in[i];
        else
            for (size_t i = 0; i < count; ++i)
                out[i] = in[i * stride];
    }

    void writePixels (juce::uint8* out, const juce::uint16* in, size_t count, size_t stride)
    {
        if (stride == 1)
            for (size_t i = 0; i < count; ++i)
                out[i] = (juce::uint8) in[i];
        else
            for (size_t i = 0; i < count; ++i)
                out[i * stride] = (juce::uint8) in[i];
    }

    // The framework fills colour through a mask as an edge table of runs of equal alpha: a run's
    // first pixel is blended at the alpha, the rest of the run at the colour times alpha + 1 (both
    // over 256). Onto a clear pixel a blend gives its source, so each pixel follows from its alpha
    // and whether the pixel before it had the same.
    struct GlowColours
    {
        // The run's first pixel at [level], the rest of the run at [256 + level].
        std::array<juce::PixelARGB, 512> levels;

        static GlowColours of (juce::Colour colour)
        {
            const auto source = colour.getPixelARGB();
            const auto scaled = [&source] (int by)
            {
                const auto part = [by] (juce::uint8 component)
                { return (juce::uint8) (((juce::uint32) by * component) >> 8); };
                juce::PixelARGB p;
                p.setARGB (part (source.getAlpha()), part (source.getRed()), part (source.getGreen()), part (source.getBlue()));
                return p;
            };

            GlowColours colours;
            for (int level = 0; level < 256; ++level)
            {
                colours.levels[(size_t) level] = level >= 255 ? source : scaled (level);
                colours.levels[256 + (size_t) level] = scaled (level + 1);
            }
            return colours;
        }

        // Both halves hold clear for a zero alpha. Chosen without a branch: in a blurred mask
        // whether a pixel repeats the one before is close to random.
        const juce::PixelARGB& at (int level, int before) const
        {
            return levels[(size_t) level + (level == before ? 256u : 0u)];
        }
    };

    // width pixels from out blended with the colours of the levels at alpha (one every stride
    // bytes), the first following a pixel of level before.
    void blendLevels (juce::PixelARGB* out, const juce::uint8* alpha, size_t stride, int width, int before, const GlowColours& colours, std::vector<juce::PixelARGB>& sources)
    {
        sources.resize ((size_t) width);
        for (auto& source : sources)
        {
            const int level = *alpha;
            source = colours.at (level, before);
            before = level;
            alpha += stride;
        }

        blendRow (out, sources.data(), width);
    }

    // bounds less covered, as rectangles that each hold whole runs of the rows they span.
    std::vector<juce::Rectangle<int>> uncoveredPieces (juce::Rectangle<int> bounds, const juce::RectangleList<int>& covered)
    {
        if (covered.isEmpty())
            return { bounds };

        const auto segmentsOf = [&] (int y)
        {
            juce::RectangleList<int> row (bounds.withY (y).withHeight (1));
            for (const auto& r : covered)
                row.subtract (r);

            std::vector<juce::Range<int>> parts, segments;
            for (const auto& r : row)
                parts.push_back (r.getHorizontalRange());
            std::sort (parts.begin(), parts.end(), [] (auto a, auto b)
                       { return a.getStart() < b.getStart(); });
            for (const auto& part : parts)
            {
                if (! segments.empty() && segments.back().getEnd() == part.getStart())
                    segments.back().setEnd (part.getEnd());
                else
                    segments.push_back (part);
            }
            return segments;
        };

        std::vector<juce::Rectangle<int>> pieces;
        auto top = bounds.getY();
        auto segments = segmentsOf (top);
        for (auto y = top + 1; y <= bounds.getBottom(); ++y)
        {
            auto next = y < bounds.getBottom() ? segmentsOf (y) : std::vector<juce::Range<int>> { { -1, -1 } };
            if (next == segments)
                continue;

            for (const auto& segment : segments)
                pieces.push_back ({ segment.getStart(), top, segment.getLength(), y - top });
            top = y;
            segments = std::move (next);
        }

        return pieces;
    }
} // namespace

namespace
{
    // A mask drawn at a place on a target that draws each unit as two pixels from a whole pixel,
    // through rectangles, onto ARGB pixels: where its first pixel falls.
    struct PlacedAtTwice
    {
        SoftwareState* state = nullptr;
        const RectangleClip* clip = nullptr;
        int dx = 0, dy = 0; // where the target's origin falls
        int tx = 0, ty = 0; // where the mask's origin falls
    };

    std::optional<PlacedAtTwice> placeAtTwice (juce::Graphics& g, const juce::Image& mask, juce::Point<int> at)
    {
        auto* state = softwareStateOf (g);
        const auto* rectangles = state != nullptr ? dynamic_cast<const RectangleClip*> (state->clip.get()) : nullptr;
        if (rectangles == nullptr || mask.getFormat() != juce::Image::SingleChannel || state->image.getFormat() != juce::Image::ARGB
            || state->interpolationQuality == juce::Graphics::lowResamplingQuality)
            return {};

        const auto device = deviceTransformOf (*state);
        const auto t = juce::AffineTransform::translation ((float) at.x, (float) at.y).followedBy (device);
        const auto isWhole = [] (float v)
        { return std::abs (v) < 1.0e6f && std::floor (v) == v; };
        if (t.mat00 != 2.0f || t.mat11 != 2.0f || t.mat01 != 0.0f || t.mat10 != 0.0f || ! isWhole (t.mat02) || ! isWhole (t.mat12))
            return {};

        return PlacedAtTwice { state, rectangles, (int) device.mat02, (int) device.mat12, (int) t.mat02, (int) t.mat12 };
    }

    // A clip rectangle on whole units, which the renderer fills through as a rectangle of them.
    bool isOnWholeUnits (const PlacedAtTwice& place, juce::Rectangle<int> r)
    {
        return (((r.getX() - place.dx) | (r.getRight() - place.dx) | (r.getY() - place.dy) | (r.getBottom() - place.dy)) & 1) == 0;
    }

    // The renderer's fill of colour through the mask with clip as its one clip rectangle, written
    // only where it falls inside written: its runs are those of the whole clip.
    void fillAtTwice (const PlacedAtTwice& place, const juce::Image::BitmapData& src, juce::Rectangle<int> clip, juce::Rectangle<int> written, const GlowColours& colours, juce::PixelARGB fill, std::vector<juce::uint32>& column, std::vector<juce::PixelARGB>& sources)
    {
        const auto tx = place.tx, ty = place.ty;
        const auto area = clip.getIntersection ({ tx, ty, 2 * src.width, 2 * src.height });
        const auto out = area.getIntersection (written).getIntersection (place.state->image.getBounds());
        if (out.isEmpty())
            return;

        const juce::Image::BitmapData dst (place.state->image, juce::Image::BitmapData::readWrite);
        const auto maxX = src.width - 1, maxY = src.height - 1;
        const auto pixel = [&src] (int x, int y) -> juce::uint32
        { return *src.getPixelPointer (x, y); };

        // The renderer samples device pixel x at 128 (x - tx) - 64 in 1/256ths of a mask pixel. At
        // the mask's edges it averages two pixels along the edge, or takes the nearest; inside,
        // four (below, down the columns first).
        const auto columnOf = [tx] (int x)
        { return (128 * (x - tx) - 64) >> 8; };
        const auto edgeAlphaAt = [&] (int x, int y) -> juce::uint32
        {
            const auto hx = 128 * (x - tx) - 64, hy = 128 * (y - ty) - 64;
            auto lx = hx >> 8, ly = hy >> 8;
            const auto sx = (juce::uint32) (hx & 255), sy = (juce::uint32) (hy & 255);

            if (juce::isPositiveAndBelow (lx, maxX))
            {
                const auto row = ly < 0 ? 0 : maxY;
                return (128 + pixel (lx, row) * (256 - sx) + pixel (lx + 1, row) * sx) >> 8;
            }

            if (juce::isPositiveAndBelow (ly, maxY))
            {
                const auto c = lx < 0 ? 0 : maxX;
                return (128 + pixel (c, ly) * (256 - sy) + pixel (c, ly + 1) * sy) >> 8;
            }

            return pixel (juce::jlimit (0, maxX, lx), juce::jlimit (0, maxY, ly));
        };

        // A run that starts before what is written is followed from the pixel before it.
        const auto first = out.getX() > area.getX() ? out.getX() - 1 : out.getX();
        const auto firstColumn = juce::jlimit (0, maxX, columnOf (first));
        const auto lastColumn = juce::jlimit (0, maxX, columnOf (out.getRight() - 1) + 1);
        column.resize ((size_t) src.width);
        sources.resize ((size_t) out.getWidth());

        for (int y = out.getY(); y < out.getBottom(); ++y)
        {
            // Inside the mask the four-pixel average is taken down the columns first: the same sums.
            const auto hy = 128 * (y - ty) - 64, ly = hy >> 8;
            const auto insideRows = juce::isPositiveAndBelow (ly, maxY);
            if (insideRows)
            {
                const auto sy = (juce::uint32) (hy & 255);
                const auto* above = src.getLinePointer (ly);
                const auto* below = src.getLinePointer (ly + 1);
                for (auto c = (size_t) firstColumn; c <= (size_t) lastColumn; ++c)
                    column[c] = above[c] * (256 - sy) + below[c] * sy;
            }

            const auto levelAt = [&] (int x) -> int
            {
                const auto hx = 128 * (x - tx) - 64, lx = hx >> 8;
                const auto sx = (juce::uint32) (hx & 255);
                return (int) (insideRows && juce::isPositiveAndBelow (lx, maxX)
                                  ? (256 * 128 + column[(size_t) lx] * (256 - sx) + column[(size_t) lx + 1] * sx) >> 16
                                  : edgeAlphaAt (x, y));
            };

            // Each pixel's colour for its level, then the row blended at once; the fill's own
            // rectangle ends a 256th of a pixel short of the clip's last column.
            auto previous = first < out.getX() ? levelAt (first) : 0;
            const auto end = juce::jmin (out.getRight(), clip.getRight() - 1);
            for (int x = out.getX(); x < end; ++x)
            {
                const auto level = levelAt (x);
                sources[(size_t) (x - out.getX())] = colours.at (level, previous);
                previous = level;
            }

            auto* line = reinterpret_cast<juce::PixelARGB*> (dst.getLinePointer (y));
            blendRow (line + out.getX(), sources.data(), end - out.getX());
            if (end < out.getRight())
                if (const auto level = levelAt (end); level != 0)
                    line[end].blend (fill, (juce::uint32) (255 * level) >> 8);
        }
    }
} // namespace

// The renderer's own steps for this case, without its general machinery: a bilinear resampling of
// the mask at fixed quarter-pixel places, the clip's levels taken from it, and a solid fill
// through them, where the first pixel of each run of equal level is blended at that level and the
// rest at one more.
bool fillMaskAtTwice (juce::Graphics& g, const juce::Image& mask, juce::Point<int> at, juce::Colour colour)
{
    const auto place = placeAtTwice (g, mask, at);
    if (! place.has_value() || place->clip->clip.getNumRectangles() != 1)
        return false;

    const auto clip = place->clip->clip.getRectangle (0);
    if (! isOnWholeUnits (*place, clip))
        return false;

    const juce::Image::BitmapData src (mask, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint32> column;
    std::vector<juce::PixelARGB> sources;
    fillAtTwice (*place, src, clip, clip, GlowColours::of (colour), colour.getPixelARGB(), column, sources);
    return true;
}

bool fillMaskAtOne (juce::Graphics& g, const juce::Image& mask, juce::Point<int> at, juce::Colour colour)
{
    // The renderer's whole-pixel case: the mask's own levels, filled as above but to the clip's
    // last column.
    auto* state = softwareStateOf (g);
    const auto* rectangles = state != nullptr ? dynamic_cast<const RectangleClip*> (state->clip.get()) : nullptr;
    if (rectangles == nullptr || rectangles->clip.getNumRectangles() != 1 || mask.getFormat() != juce::Image::SingleChannel
        || state->image.getFormat() != juce::Image::ARGB)
        return false;

    const auto placed = wholePixelPlacement (*state, juce::AffineTransform::translation ((float) at.x, (float) at.y));
    if (! placed.has_value())
        return false;

    const auto clip = rectangles->clip.getRectangle (0);
    const auto area = clip.getIntersection (mask.getBounds() + *placed).getIntersection (state->image.getBounds());
    if (area.isEmpty())
        return true;

    const auto colours = GlowColours::of (colour);
    const juce::Image::BitmapData from (mask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (state->image, juce::Image::BitmapData::readWrite);
    const auto stride = (size_t) from.pixelStride;
    std::vector<juce::PixelARGB> sources;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        blendLevels (reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (area.getX(), y)),
                     from.getLinePointer (y - placed->y) + (size_t) (area.getX() - placed->x) * stride,
                     stride,
                     area.getWidth(),
                     0,
                     colours,
                     sources);

    return true;
}

void fillMask (juce::Graphics& g, const juce::Image& mask, juce::Point<int> at, juce::Colour colour)
{
    if (! fillMaskAtOne (g, mask, at, colour) && ! fillMaskAtTwice (g, mask, at, colour))
        g.drawImageAt (mask, at.x, at.y, true);
}

juce::Image blurMask (const juce::Image& mask, int radius, const juce::RectangleList<int>& covered)
{
    if (! isBlurrable (mask))
        return {};

    juce::Image blurred (mask.convertedToFormat (juce::Image::SingleChannel));
    blurred.duplicateIfShared();

    const juce::Image::BitmapData bitmap (blurred, juce::Image::BitmapData::readWrite);
    const auto w = (size_t) bitmap.width, h = (size_t) bitmap.height;
    const auto passes = 2 * radius;
    const auto stride = (size_t) bitmap.pixelStride;

    // Along the rows: each row between two zeros. A row like the one before it (most rows of a
    // mask of shapes) blurs to the same row.
    std::vector<juce::uint16> line (w + 2, 0), next (w + 2, 0);
    std::vector<juce::uint8> previousRow, row (w);
    for (size_t y = 0; y < h; ++y)
    {
        readPixels (row.data(), bitmap.getLinePointer ((int) y), w, stride);

        if (row == previousRow)
        {
            writePixels (bitmap.getLinePointer ((int) y), line.data() + 1, w, stride);
            continue;
        }

        previousRow = row;
        for (size_t x = 0; x < w; ++x)
            line[x + 1] = row[x];

        for (int pass = 0; pass < passes; ++pass)
        {
            for (size_t x = 1; x <= w; ++x)
                next[x] = average (line[x - 1], line[x], line[x + 1]);
            std::swap (line, next);
        }

        writePixels (bitmap.getLinePointer ((int) y), line.data() + 1, w, stride);
    }

    // Along the columns, in strips narrow enough that a strip's lines stay in the cache through
    // every pass: each column between a zero row above and one below. A strip is blurred only over
    // the rows within reach of one not wholly covered (a wrong value travels a row per pass), each
    // such stretch between rows that keep the value they came with.
    constexpr size_t stripWidth = 16;
    std::vector<juce::uint16> rows ((h + 2) * stripWidth, 0), nextRows ((h + 2) * stripWidth, 0);
    std::vector<int> coveredWidth (h);
    std::vector<int> reach (h + 1);
    for (size_t left = 0; left < w; left += stripWidth)
    {
        const auto sw = std::min (stripWidth, w - left);
        const juce::Rectangle<int> strip ((int) left, 0, (int) sw, (int) h);

        std::fill (coveredWidth.begin(), coveredWidth.end(), 0);
        for (const auto& r : covered)
        {
            const auto part = r.getIntersection (strip);
            for (auto y = part.getY(); y < part.getBottom(); ++y)
                coveredWidth[(size_t) y] += part.getWidth(); // the list's rectangles never overlap
        }

        std::fill (reach.begin(), reach.end(), 0);
        for (size_t y = 0; y < h; ++y)
        {
            if (coveredWidth[y] >= (int) sw)
                continue;

            ++reach[(size_t) std::max (0, (int) y - passes)];
            --reach[std::min (h, y + (size_t) passes + 1)];
        }

        std::fill (rows.begin(), rows.end(), (juce::uint16) 0);
        for (size_t y = 0; y < h; ++y)
            readPixels (rows.data() + (y + 1) * stripWidth, bitmap.getLinePointer ((int) y) + left * stride, sw, stride);
        std::copy (rows.begin(), rows.end(), nextRows.begin());

        int inside = 0;
        for (size_t top = 0; top < h;)
        {
            inside += reach[top];
            if (inside == 0)
            {
                ++top;
                continue;
            }

            auto bottom = top + 1;
            for (; bottom < h; ++bottom)
            {
                if (inside + reach[bottom] == 0)
                    break;
                inside += reach[bottom];
            }

            // Rows top..bottom - 1, as rows 1 + top.. of the buffers; the rows either side stay.
            for (int pass = 0; pass < passes; ++pass)
            {
                averageRows<stripWidth> (rows.data() + top * stripWidth, nextRows.data() + (top + 1) * stripWidth, bottom - top);
                std::swap (rows, nextRows);
            }

            for (auto y = top; y < bottom; ++y)
                writePixels (bitmap.getLinePointer ((int) y) + left * stride, rows.data() + (y + 1) * stripWidth, sw, stride);

            top = bottom;
        }
    }

    return blurred;
}

juce::Image makeColouredLayer (const juce::Image& blurred, juce::Colour colour, const juce::RectangleList<int>& covered)
{
    if (! blurred.isValid())
        return {};

    const auto colours = GlowColours::of (colour);
    juce::Image layer (juce::Image::ARGB, blurred.getWidth(), blurred.getHeight(), ! covered.isEmpty());
    const juce::Image::BitmapData from (blurred, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (layer, juce::Image::BitmapData::writeOnly);
    // An ARGB mask gives its alpha byte.
    const auto alphaOffset = blurred.getFormat() == juce::Image::ARGB ? (size_t) juce::PixelARGB::indexA : 0;

    const auto fromStride = (size_t) from.pixelStride, toStride = (size_t) to.pixelStride;
    std::vector<juce::Range<int>> skipped;
    for (int y = 0; y < from.height; ++y)
    {
        const auto* alpha = from.getLinePointer (y) + alphaOffset;
        auto* out = to.getLinePointer (y);

        skipped.clear();
        for (const auto& r : covered)
            if (r.getY() <= y && y < r.getBottom())
                skipped.push_back (r.getHorizontalRange());
        std::sort (skipped.begin(), skipped.end(), [] (auto a, auto b)
                   { return a.getStart() < b.getStart(); });
        skipped.push_back ({ from.width, from.width });

        int x = 0;
        for (const auto& skip : skipped)
        {
            const auto end = juce::jlimit (x, from.width, skip.getStart());
            int before = x > 0 ? alpha[(size_t) (x - 1) * fromStride] : 0;

            for (; x < end; ++x)
            {
                const int level = alpha[(size_t) x * fromStride];
                reinterpret_cast<juce::PixelARGB*> (out + (size_t) x * toStride)->set (colours.at (level, before));
                before = level;
            }

            x = juce::jmax (x, juce::jmin (from.width, skip.getEnd()));
        }
    }

    return layer;
}

KeptGlow KeptGlow::make (const juce::Image& blurredMask, juce::Point<int> origin, juce::Colour colour, const juce::RectangleList<int>& covered)
{
    return { blurredMask, {}, origin, colour, covered, {}, {} };
}

void KeptGlow::draw (juce::Graphics& g, juce::Point<int> offset) const
{
    if (! mask.isValid())
        return;

    const auto at = origin + offset;
    if (blendInto (g, at) || fillAtTwiceInto (g, at))
        return;

    std::optional<juce::Graphics::ScopedSaveState> saved;
    if (! covered.isEmpty())
    {
        saved.emplace (g);
        for (const auto& r : covered)
            g.excludeClipRegion (r + at);
    }

    const auto grid = pixelGridOf (g);
    if (juce::approximatelyEqual (grid.scale, 1.0f))
    {
        if (coloured.isNull())
            coloured = makeColouredLayer (mask, colour, covered);

        g.setOpacity (1.0f); // an image is drawn at the current colour's opacity
        g.drawImageAt (coloured, at.x, at.y);
        return;
    }

    const juce::Rectangle<int> area (at.x, at.y, mask.getWidth(), mask.getHeight());
    if (! scaled.isFor (grid, area))
    {
        scaled.create (grid, area, false);
        // The framework resamples a mask over the whole bounds of the clip it fills through: the
        // parts left showing are filled one at a time, each a whole stretch of the rows it spans,
        // so that no stretch of equal alpha is cut.
        scaled.paintOver ([this, at] (juce::Graphics& sg)
                          {
            sg.setColour (colour);
            for (const auto& piece : uncoveredPiecesOfMask())
            {
                const juce::Graphics::ScopedSaveState pieceOnly (sg);
                sg.reduceClipRegion (piece + at);
                fillMask (sg, mask, at, colour);
            } });
    }

    scaled.draw (g);
}

const std::vector<juce::Rectangle<int>>& KeptGlow::uncoveredPiecesOfMask() const
{
    if (pieces.empty())
        pieces = uncoveredPieces (mask.getBounds(), covered);

    return pieces;
}

bool KeptGlow::fillAtTwiceInto (juce::Graphics& g, juce::Point<int> at) const
{
    // Each piece filled as the kept picture fills it, written only through the target's clip.
    const auto place = placeAtTwice (g, mask, at);
    if (! place.has_value())
        return false;

    const juce::Image::BitmapData src (mask, juce::Image::BitmapData::readOnly);
    const auto colours = GlowColours::of (colour);
    std::vector<juce::uint32> column;
    std::vector<juce::PixelARGB> sources;
    for (const auto& piece : uncoveredPiecesOfMask())
    {
        const auto p = piece + at;
        const juce::Rectangle<int> clip (2 * p.getX() + place->dx, 2 * p.getY() + place->dy, 2 * p.getWidth(), 2 * p.getHeight());
        for (const auto& r : place->clip->clip)
            fillAtTwice (*place, src, clip, r, colours, colour.getPixelARGB(), column, sources);
    }

    return true;
}

bool KeptGlow::blendInto (juce::Graphics& g, juce::Point<int> at) const
{
    // Straight onto the renderer's pixels when it would copy the coloured layer to whole pixels:
    // each pixel blended with the colour its alpha gives, as drawing the layer blends it.
    auto* state = softwareStateOf (g);
    const auto* rectangles = state != nullptr ? dynamic_cast<const RectangleClip*> (state->clip.get()) : nullptr;
    if (rectangles == nullptr || state->image.getFormat() != juce::Image::ARGB)
        return false;

    const auto placed = wholePixelPlacement (*state, juce::AffineTransform::translation ((float) at.x, (float) at.y));
    if (! placed.has_value())
        return false;

    const auto place = *placed;
    auto region = rectangles->clip;
    region.clipTo (mask.getBounds() + place);
    region.clipTo (state->image.getBounds());
    for (const auto& r : covered)
        region.subtract (r + place);

    const auto colours = GlowColours::of (colour);
    const juce::Image::BitmapData from (mask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (state->image, juce::Image::BitmapData::readWrite);
    const auto alphaOffset = mask.getFormat() == juce::Image::ARGB ? (size_t) juce::PixelARGB::indexA : 0;
    const auto stride = (size_t) from.pixelStride;

    std::vector<juce::PixelARGB> sources;
    for (const auto& r : region)
    {
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            // As the layer was coloured: each run followed from the mask, wherever the clip starts.
            const auto* alpha = from.getLinePointer (y - place.y) + alphaOffset;
            const auto start = r.getX() - place.x;
            const int before = start > 0 ? alpha[(size_t) (start - 1) * stride] : 0;
            blendLevels (reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (r.getX(), y)), alpha + (size_t) start * stride, stride, r.getWidth(), before, colours, sources);
        }
    }

    return true;
}

void drawMaskShadow (juce::Graphics& g, const juce::Image& mask, juce::Colour colour, int radius, juce::Point<int> offset)
{
    if (isBlurrable (mask))
        juce::DropShadow (colour, radius, offset).drawForImage (g, mask);
}
} // namespace ui
