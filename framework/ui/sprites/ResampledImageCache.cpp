#include "framework/ui/sprites/ResampledImageCache.h"

namespace kp
{
const juce::Image& ResampledImageCache::getResampled(const juce::Image& picture, int pictureScale,
                                                     float scaleToDrawAt)
{
    const auto* source = picture.getPixelData();

    if (source == resampledFrom && juce::approximatelyEqual(scaleToDrawAt, targetScale))
        return resampled;

    const auto ratio = scaleToDrawAt / (float)pictureScale;
    const auto width = juce::jmax(1, juce::roundToInt((float)picture.getWidth() * ratio));
    const auto height = juce::jmax(1, juce::roundToInt((float)picture.getHeight() * ratio));

    // One spare column and row: the renderer shades the pixels along a clip edge that falls on
    // the image's right edge as partly covered.
    juce::Image canvas(juce::Image::ARGB, width + 1, height + 1, true);
    {
        juce::Graphics g(canvas);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImageTransformed(
            picture,
            juce::AffineTransform::scale((float)width / (float)picture.getWidth(),
                                         (float)height / (float)picture.getHeight()),
            false);
    }

    resampled = canvas.getClippedImage({0, 0, width, height});
    resampledFrom = source;
    targetScale = scaleToDrawAt;
    return resampled;
}
} // namespace kp
