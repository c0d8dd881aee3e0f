#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kp
{
/** A picture resampled once for the pixel density it is drawn at, so that painting it on a
    display of another density than the picture's copies pixels 1:1 instead of resampling
    them on every paint.

    Holds one resampled copy: asking for another density, or for another picture, replaces
    it. It keeps no reference to the picture it was made from, so an archive can still tell
    that nobody but itself holds that picture. Message thread only.
*/
class ResampledImageCache
{
public:
    /** The picture, which holds pictureScale pixels per logical unit, resampled with high
        quality to targetScale pixels per logical unit (each side rounded to whole pixels);
        made on the first call for that picture and density, then kept.
    */
    const juce::Image& getResampled(const juce::Image& picture, int pictureScale,
                                    float targetScale);

    /** The density of the copy held, 0 when there is none. */
    float getTargetScale() const noexcept { return targetScale; }

    /** The copy held; null when there is none. */
    const juce::Image& getImage() const noexcept { return resampled; }

private:
    juce::Image resampled;
    const juce::ImagePixelData* resampledFrom = nullptr; // identity only, never dereferenced
    float targetScale = 0.0f;
};
} // namespace kp
