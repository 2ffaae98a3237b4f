#pragma once

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

// How the benchmarks paint: one loop for every drawing, and the window's way of painting the
// regions it was asked to repaint on a display of any scale. Message thread.
namespace bench
{
// Calls paint with a fresh Graphics on one ARGB image of that size at each iteration, after one
// paint before timing (which builds whatever the drawing keeps).
template <typename Paint>
void paintRepeatedly (benchmark::State& state, int width, int height, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    {
        juce::Graphics warmUp (image);
        paint (warmUp);
    }

    for (auto _ : state)
    {
        juce::Graphics g (image);
        paint (g);
        benchmark::ClobberMemory();
    }
}

// The image a window of that size shows on a display of that scale: one pixel per physical pixel.
inline juce::Image makeWindowImage (const juce::Component& window, float scale)
{
    return { juce::Image::ARGB,
             juce::jmax (1, juce::roundToInt ((float) window.getWidth() * scale)),
             juce::jmax (1, juce::roundToInt ((float) window.getHeight() * scale)),
             true };
}

// Paints region of window into image as the Linux peer does: each marked rectangle scaled to
// physical pixels and cleared, a software renderer clipped to them, the scale as a transform.
inline void paintLikePeer (juce::Component& window, juce::Image& image, const juce::RectangleList<int>& region, float scale)
{
    juce::RectangleList<int> physical;
    for (const auto& r : region)
        physical.add (r * scale);

    physical.clipTo (image.getBounds());
    if (physical.isEmpty())
        return;

    for (const auto& r : physical)
        image.clear (r);

    juce::LowLevelGraphicsSoftwareRenderer context (image, {}, physical);
    context.addTransform (juce::AffineTransform::scale (scale));
    juce::Graphics g (context);
    window.paintEntireComponent (g, true);
}
} // namespace bench
