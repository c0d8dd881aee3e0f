/*
 * Rasterises one picture: the bitmap is allocated, cleared, at the scaled size, and a transform
 * lets the painter keep working in logical pixels.
 */
#include "Picture.h"

namespace artwork
{
juce::Image render(const Picture& picture, int scale)
{
    juce::Image image(picture.opaque ? juce::Image::RGB : juce::Image::ARGB, picture.width * scale,
                      picture.height * scale, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale((float)scale));
    picture.paint(g);
    return image;
}
} // namespace artwork
