#include "framework/ui/sprites/ResampledImageCache.h"

namespace kp
{
const juce::Image& ResampledImageCache::getResampled(const juce::Image& picture,
                                                     int pictureScale, float scaleToDrawAt)
{
    const auto* source = picture.getPixelData();

    if (source == resampledFrom && juce::approximatelyEqual(scaleToDrawAt, targetScale))
        return resampled;

    const auto ratio = scaleToDrawAt / (float)pictureScale;
    const auto width = juce::jmax(1, juce::roundToInt((float)picture.getWidth() * ratio));
    const auto height = juce::jmax(1, juce::roundToInt((float)picture.getHeight() * ratio));

    resampled = juce::Image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(resampled);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImageTransformed(picture,
                               juce::AffineTransform::scale((float)width / (float)picture.getWidth(),
                                                            (float)height /
                                                                (float)picture.getHeight()),
                               false);
    }

    resampledFrom = source;
    targetScale = scaleToDrawAt;
    return resampled;
}
} // namespace kp
