#pragma once

#include "framework/ui/sprites/ResampledImageCache.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace kp
{
/** The density digit of a picture name's scale suffix ("knob@2x.png" gives 2), 0 when the
    name has none. A name without "@" is read whole ("3x.png" gives 3).
*/
int parseImageScale(const juce::String& fileName);

/** A decoded picture with its density and its logical size.

    The image holds scale pixels per logical unit along each axis; drawing happens in
    logical units under a 1 / scale transform, so the pixels land 1:1 on a display of that
    density. Drawn at another density, the picture is resampled once for it and the copy is
    kept, so later paints copy pixels 1:1. A value type: copies share the pixel data and the
    resampled copy. Draw on the message thread.
*/
class SpriteImage
{
public:
    /** A null image with scale 0 and empty bounds. */
    SpriteImage() = default;

    /** Reads the picture through CheckedImageReader; a refused one gives a null image. */
    SpriteImage(juce::InputStream& stream, int scale);

    /** Wraps an image that is already decoded. */
    SpriteImage(const juce::Image& image, int scale);

    /** Logical width and height (pixel size / scale, truncated). */
    int getWidth() const noexcept { return bounds.getWidth(); }
    int getHeight() const noexcept { return bounds.getHeight(); }
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }
    float getHeightFloat() const noexcept { return boundsF.getHeight(); }

    /** Draws the image with its top-left at logical (x, y); nothing for a null image. At a
        density other than the picture's (the context's physical pixel scale), draws the copy
        resampled for that density. */
    void drawAt(juce::Graphics& g, int x, int y) const;

    /** Draws the source part (logical image units) scaled into the destination (logical
        units); nothing for a null image.
    */
    void drawSection(juce::Graphics& g, juce::Rectangle<int> destination,
                     juce::Rectangle<int> source) const;

    /** The resampled copy drawAt keeps; null for a null image. */
    const ResampledImageCache* getDrawingCache() const noexcept { return drawingCache.get(); }

    /** True when a pixel of the scale x scale block at logical (x, y) is fully opaque. */
    bool hitTest(int x, int y) const;

    juce::Image image;
    int scale = 0;
    juce::Rectangle<int> bounds;
    juce::Rectangle<float> boundsF;

private:
    void updateBounds();

    std::shared_ptr<ResampledImageCache> drawingCache;
};
} // namespace kp
