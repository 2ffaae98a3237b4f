#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <typeinfo>

// What the framework's software renderer keeps to itself and the kept pictures need: the image it
// draws on, its clip and its transform; and drawings that copy pixels onto that image where the
// renderer would blend each to the same value. Message thread, like painting.
//
// The one place where the kept pictures reach into the renderer's internals (its saved state and
// clip classes); the row copies and blends here and the mask fills of BlurredMask.cpp repeat its
// arithmetic. All checked against JUCE 7.0.5: another version has to be checked again, which the
// assertion below asks for.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "ui/render repeats the software renderer's internals as JUCE 7.0.5 has them: check them again");

namespace ui
{
using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;

namespace detail
{
    // A class of the renderer's own family may read its state.
    struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
    {
        static SoftwareState& of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
        {
            return *(renderer.*(&RendererState::stack));
        }
    };
} // namespace detail

// The state of g's renderer when it is the framework's own (one derived from it may watch what is
// drawn, and may be given nothing else); null otherwise. Valid until g's next save or restore.
inline SoftwareState* softwareStateOf (juce::Graphics& g)
{
    auto& context = g.getInternalContext();
    if (typeid (context) != typeid (juce::LowLevelGraphicsSoftwareRenderer))
        return nullptr;

    return &detail::RendererState::of (static_cast<juce::LowLevelGraphicsSoftwareRenderer&> (context));
}

// The renderer's transform from user space to its image's pixels.
inline juce::AffineTransform deviceTransformOf (const SoftwareState& state)
{
    return state.transform.isOnlyTranslated ? juce::AffineTransform::translation (state.transform.offset)
                                            : state.transform.complexTransform;
}

// Where the renderer puts the origin of an image drawn with imageTransform (from the image's
// pixels to user space) when it copies the image to whole pixels; none when it would resample.
std::optional<juce::Point<int>> wholePixelPlacement (const SoftwareState& state, const juce::AffineTransform& imageTransform);

// dst[i].blend (src[i]) for width pixels, as the renderer blends premultiplied pixels (a clear one
// leaves its pixel as it is), four at a time where the processor has vector units for it.
void blendRow (juce::PixelARGB* dst, const juce::PixelARGB* src, int width);

// g.drawImageTransformed (image, transform) at full opacity, for an ARGB image whose pixels are
// opaque wherever g's clip reaches: the renderer would blend each of them to a copy, which is made
// here by rows. Drawn by the renderer where it would resample, clips by other than rectangles, or
// draws on an image without alpha.
void drawOpaqueImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);

// The same for an image with transparent pixels: each pixel blended over the target's as the
// renderer blends it, by rows.
void drawImageByRows (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);
} // namespace ui
