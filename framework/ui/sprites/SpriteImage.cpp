/*
 * Decodes pictures, derives their logical size from the pixel density and draws or hit-tests them
 * in logical units. Drawing takes either the original pixels or a copy from the shared resampling
 * cache.
 */
#include "framework/ui/sprites/SpriteImage.h"

#include "framework/ui/resources/CheckedImageReader.h"

namespace kp
{
int parseImageScale(const juce::String& fileName)
{
    const auto suffix =
        fileName.fromLastOccurrenceOf("@", false, false).upToFirstOccurrenceOf(".", false, false);

    if (suffix.length() == 2 && suffix[1] == 'x' && juce::CharacterFunctions::isDigit(suffix[0]))
        return (int)(suffix[0] - '0');

    return 0;
}

namespace
{
juce::Image readImage(juce::InputStream& stream)
{
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock(bytes);
    // The reason for a refusal is dropped; callers recognise it by the null image.
    auto result = juce::Result::ok();
    return CheckedImageReader::read(bytes.getData(), bytes.getSize(), result);
}
} // namespace

SpriteImage::SpriteImage(juce::InputStream& stream, int scaleToUse)
    : SpriteImage(readImage(stream), scaleToUse)
{
}

SpriteImage::SpriteImage(const juce::Image& imageToUse, int scaleToUse)
    : image(imageToUse), scale(scaleToUse)
{
    updateBounds();

    // drawAt uses drawingCache unchecked, relying on each non-null image getting a cache here.
    if (!image.isNull())
        drawingCache = std::make_shared<ResampledImageCache>();
}

void SpriteImage::updateBounds()
{
    // A scale of 0 or less has no logical size (and would divide by zero).
    if (scale <= 0)
    {
        bounds = {};
        boundsF = {};
        return;
    }

    // 5 pixels at scale 2 are 2.5 units in boundsF and 2 in bounds.
    const auto width = (float)image.getWidth() / (float)scale;
    const auto height = (float)image.getHeight() / (float)scale;
    bounds = {0, 0, (int)width, (int)height};
    boundsF = {0.0f, 0.0f, width, height};
}

void SpriteImage::drawAt(juce::Graphics& g, int x, int y) const
{
    if (image.isNull() || scale <= 0)
        return;

    // Read before any transform is added below, since a transform changes this factor.
    const auto displayScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    juce::Graphics::ScopedSaveState state(g);

    if (juce::approximatelyEqual(displayScale, (float)scale) || displayScale <= 0.0f)
    {
        g.addTransform(juce::AffineTransform::scale(1.0f / (float)scale));
        g.drawImageAt(image, x * scale, y * scale, false);
        return;
    }

    // For scale 2 on a 1.5 display, x = 10 becomes pixel 15. Rounding keeps the copy on whole
    // pixels, so it is not resampled again.
    const auto& resampled = drawingCache->getResampled(image, scale, displayScale);
    g.addTransform(juce::AffineTransform::scale(1.0f / displayScale));
    g.drawImageAt(resampled, juce::roundToInt((float)x * displayScale),
                  juce::roundToInt((float)y * displayScale), false);
}

void SpriteImage::drawSection(juce::Graphics& g, juce::Rectangle<int> destination,
                              juce::Rectangle<int> source) const
{
    if (image.isNull() || scale <= 0)
        return;

    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::scale(1.0f / (float)scale));
    // Both rectangles go to image pixels; the transform above shrinks the destination back to
    // logical size.
    const auto d = destination * scale;
    const auto s = source * scale;
    g.drawImage(image, d.getX(), d.getY(), d.getWidth(), d.getHeight(), s.getX(), s.getY(),
                s.getWidth(), s.getHeight(), false);
}

bool SpriteImage::hitTest(int x, int y) const
{
    if (scale <= 0)
        return false;

    // At scale 2, point (3, 1) covers pixels 6..7 by 2..3. getPixelAt returns transparent outside
    // the image, so outside points miss.
    for (int row = 0; row < scale; ++row)
        for (int column = 0; column < scale; ++column)
            if (image.getPixelAt(x * scale + column, y * scale + row).getAlpha() == 255)
                return true;

    return false;
}
} // namespace kp
