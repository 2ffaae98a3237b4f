/*
 * Draws a logo scaled to an area's width, with a drop shadow, and keeps one shadowed rendering for
 * the whole process, keyed by the on-screen width and height. renderShadowedLogo draws the logo
 * three times larger and puts a drop shadow around it inside an 18-pixel margin. It then removes
 * the shadow under the logo's covered pixels and draws the logo back on top. drawLogo rebuilds
 * that image only when the size changes, and draws it scaled back down so the logo lands on the
 * area. getCachedLogoImage returns the last image built.
 */
#include "ui/Logo.h"

#include <cmath>

namespace ui
{
namespace
{
    // Sizes of -1 never match a size that gets built, because drawLogo returns before building
    // when either side is 0 or less. So the first draw always builds.
    struct LogoCache
    {
        juce::Image image;
        int width = -1;
        int height = -1;
    };

    LogoCache& logoCache()
    {
        // One instance for the process, made on the first call.
        static LogoCache cache;
        return cache;
    }

    constexpr int oversampling = 3;
    constexpr int margin = 18; // at the oversampled size, 6 pixels on screen

    juce::Image renderShadowedLogo (const juce::Image& logo, int width, int height)
    {
        // The image starts cleared. drawLogo draws the result at one third of this size.
        juce::Image big (juce::Image::ARGB, oversampling * width, oversampling * height, true);
        {
            juce::Graphics bg (big);
            bg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            bg.drawImage (logo, big.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        }

        // The margin on every side leaves room for the shadow's 6-pixel blur and its offset of 3
        // right and 6 down.
        juce::Image shadowed (juce::Image::ARGB, big.getWidth() + 2 * margin, big.getHeight() + 2 * margin, true);
        {
            juce::Graphics sg (shadowed);
            sg.setOrigin (margin, margin);
            juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 6, { 3, 6 }).drawForImage (sg, big);
        }

        // Cut the shadow away under the logo, so that a translucent logo does not show it through.
        {
            const juce::Image::BitmapData source (big, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData target (shadowed, juce::Image::BitmapData::readWrite);

            for (int py = 0; py < big.getHeight(); ++py)
            {
                for (int px = 0; px < big.getWidth(); ++px)
                {
                    const auto coverage = source.getPixelColour (px, py).getFloatAlpha();
                    if (coverage <= 0.0f)
                        continue;

                    // The shadow is scaled by what the logo leaves uncovered. A logo alpha of 0.5
                    // over shadow alpha 200 keeps 100, and a fully opaque logo pixel clears the
                    // shadow there.
                    const auto below = target.getPixelColour (px + margin, py + margin);
                    const auto alpha = juce::jmin (255, juce::roundToInt ((float) below.getAlpha() * (1.0f - coverage)));
                    target.setPixelColour (px + margin, py + margin, below.withAlpha ((juce::uint8) alpha));
                }
            }
        }

        {
            juce::Graphics sg (shadowed);
            // The logo goes back over what remains of the shadow, at the margin offset.
            sg.drawImageAt (big, margin, margin);
        }

        return shadowed;
    }
} // namespace

void drawLogo (juce::Graphics& g, const juce::Image& logo, juce::Rectangle<int> area)
{
    if (logo.isNull())
        return;

    const int width = area.getWidth();
    // The height follows the logo's aspect ratio: a 300 by 100 logo in an area 150 wide gets a
    // height of 50.
    const int height = (int) std::lround ((double) logo.getHeight() * width / logo.getWidth());

    // Too small to show; an empty image would also break the blur.
    if (width <= 0 || height <= 0)
        return;

    auto& cache = logoCache();
    if (width != cache.width || height != cache.height)
    {
        cache.width = width;
        cache.height = height;
        cache.image = renderShadowedLogo (logo, width, height);
    }

    // Centred vertically. The rectangle grows by 6 on each side because the 18-pixel margin at
    // three times the size is 6 on screen, so the logo itself covers exactly width by height.
    const int y = area.getY() + (area.getHeight() - height) / 2;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (cache.image,
                 juce::Rectangle<int> (area.getX() - 6, y - 6, width + 12, height + 12).toFloat(),
                 juce::RectanglePlacement::stretchToFit);
}

juce::Image getCachedLogoImage()
{
    return logoCache().image;
}
} // namespace ui
