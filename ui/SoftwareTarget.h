#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// What the framework's software renderer draws on, for drawings that copy pixels instead of
// blending them. Message thread, like painting.
namespace ui
{
struct SoftwareTarget
{
    juce::Image image;
    juce::AffineTransform transform; // user space to the image's pixels
    bool rotated = false;
    juce::Graphics::ResamplingQuality quality = juce::Graphics::mediumResamplingQuality;
    std::optional<juce::RectangleList<int>> clip; // the image's pixels; none unless made of rectangles
};

// g's target when g is the framework's own software renderer: one derived from it may watch what
// is drawn, so it gets none.
std::optional<SoftwareTarget> softwareTargetOf (juce::Graphics& g);

// The transform of any software renderer (derived ones too), from user space to its pixels.
std::optional<juce::AffineTransform> softwareTransformOf (juce::Graphics& g);

// Where the renderer puts an image's origin when it copies the image to whole pixels instead of
// resampling it (drawn with imageTransform, from the image's pixels to user space); none when it
// would resample.
std::optional<juce::Point<int>> wholePixelPlacement (const SoftwareTarget& target, const juce::AffineTransform& imageTransform);

// image drawn with drawImageTransformed (image, transform) at full opacity, where every pixel of
// image that g's clip reaches is opaque: the renderer would then blend each pixel to a copy, which
// is made here by rows. Drawn as the renderer would when it would resample or clip by other than
// rectangles.
void drawOpaqueImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);
} // namespace ui
