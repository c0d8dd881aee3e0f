/*
 * Checks how pictures are drawn at display densities other than their own, both through
 * SpriteImage::drawAt and by asking the cache directly. The drawing tests paint a synthetic
 * picture onto an off-screen canvas whose transform stands in for a display scale, then compare
 * pixels or look into the cache that the picture exposes. The pixel data pointer is the evidence
 * of whether a resampled copy was kept or made again.
 */
#include "framework/ui/sprites/ResampledImageCache.h"
#include "framework/ui/sprites/SpriteImage.h"

#include <gtest/gtest.h>

namespace
{
/** A @2x picture with detail at every pixel: gradients, a hard edge and soft alpha. */
juce::Image detailedPicture(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    // The fixed seed gives the same blue values on each run, so two calls with the same size
    // return separate images with equal pixels.
    juce::Random random(19);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // At width 80 the columns below 26 are opaque, and column 26 starts the soft part at
            // 64 + 26 * 191 / 80 = 126. The sum stays below 255, so the cast loses nothing.
            const auto alpha = (juce::uint8)(x < width / 3 ? 255 : 64 + (x * 191) / width);
            const auto red = (juce::uint8)((x * 255) / width);
            const auto green = (juce::uint8)(y % 2 == 0 ? 220 : 30);
            image.setPixelAt(x, y,
                             juce::Colour(red, green, (juce::uint8)random.nextInt(256), alpha));
        }

    return image;
}

/** The canvas painted by draw on a background, at the given physical pixel scale. */
template <typename Draw>
juce::Image paint(juce::Rectangle<int> logicalArea, float displayScale, Draw&& draw)
{
    // The canvas is measured in physical pixels: a logical 50 x 30 at scale 1.5 becomes 75 x 45.
    juce::Image canvas(juce::Image::ARGB, juce::roundToInt(logicalArea.getWidth() * displayScale),
                       juce::roundToInt(logicalArea.getHeight() * displayScale), true);
    // On an opaque background, an error in the picture's alpha also shows up as a colour
    // difference.
    canvas.clear(canvas.getBounds(), juce::Colour(0xff204060));
    juce::Graphics g(canvas);
    g.addTransform(juce::AffineTransform::scale(displayScale));
    draw(g);
    return canvas;
}

// Takes the worst channel of the worst pixel, so one wrong pixel is not averaged away. A size
// mismatch is reported but does not stop the scan, which follows the size of a.
int largestChannelDifference(const juce::Image& a, const juce::Image& b)
{
    EXPECT_EQ(a.getBounds(), b.getBounds());
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            for (const auto d : {p.getRed() - q.getRed(), p.getGreen() - q.getGreen(),
                                 p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha()})
                largest = juce::jmax(largest, std::abs(d));
        }

    return largest;
}

TEST(ResampledImageCache, DrawingAtAnotherDensityMatchesADirectHighQualityResample)
{
    const kp::SpriteImage picture(detailedPicture(80, 44), 2);

    // The picture's density is 2, so 1.0 and 1.5 shrink it while 3.0 enlarges it.
    for (const auto displayScale : {1.0f, 1.5f, 3.0f})
    {
        const juce::Rectangle<int> area(0, 0, 50, 30);
        const auto cached = paint(area, displayScale, [&](auto& g) { picture.drawAt(g, 4, 6); });
        const auto direct =
            paint(area, displayScale,
                  [&](juce::Graphics& g)
                  {
                      // The reference draws all 80 x 44 pixels in one step, halved to their
                      // logical size and moved to the same place as the drawAt call.
                      g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
                      g.drawImageTransformed(
                          picture.image, juce::AffineTransform::scale(0.5f).translated(4.0f, 6.0f));
                  });

        EXPECT_LE(largestChannelDifference(cached, direct), 2) << "display scale " << displayScale;
    }
}

TEST(ResampledImageCache, IsMadeForTheDisplayScaleAndRemadeWhenItChanges)
{
    const kp::SpriteImage picture(detailedPicture(80, 44), 2);
    // A reference to the picture's own cache, so the effect of each later paint can be read
    // through it.
    const auto& cache = *picture.getDrawingCache();
    const juce::Rectangle<int> area(0, 0, 40, 22);

    // At the picture's own density the pixels are drawn as they are.
    paint(area, 2.0f, [&](auto& g) { picture.drawAt(g, 0, 0); });
    EXPECT_TRUE(cache.getImage().isNull());

    paint(area, 1.0f, [&](auto& g) { picture.drawAt(g, 0, 0); });
    EXPECT_FLOAT_EQ(cache.getTargetScale(), 1.0f);
    // 80 x 44 pixels at density 2, wanted at 1.0, give 80 * 1.0 / 2 = 40 by 22. At 1.5 below, they
    // give 60 by 33.
    EXPECT_EQ(cache.getImage().getBounds(), juce::Rectangle<int>(0, 0, 40, 22));

    // Kept while the scale stays, and shared by copies of the picture.
    const auto madeAtOne = cache.getImage().getPixelData();
    const auto copy = picture;
    // The position differs from the earlier paint, which must not matter: only the scale decides
    // whether the copy is still good.
    paint(area, 1.0f, [&](auto& g) { copy.drawAt(g, 2, 1); });
    EXPECT_EQ(cache.getImage().getPixelData(), madeAtOne);

    paint(area, 1.5f, [&](auto& g) { picture.drawAt(g, 0, 0); });
    EXPECT_FLOAT_EQ(cache.getTargetScale(), 1.5f);
    EXPECT_EQ(cache.getImage().getBounds(), juce::Rectangle<int>(0, 0, 60, 33));
}

TEST(ResampledImageCache, AnotherPictureReplacesTheCopy)
{
    kp::ResampledImageCache cache;
    // Both have equal pixels, so the inequality below shows that the cache goes by which image it
    // is given, not by its content.
    const auto first = detailedPicture(8, 8), second = detailedPicture(8, 8);

    const auto madeFromFirst = cache.getResampled(first, 2, 1.0f).getPixelData();
    EXPECT_EQ(cache.getResampled(first, 2, 1.0f).getPixelData(), madeFromFirst);
    EXPECT_NE(cache.getResampled(second, 2, 1.0f).getPixelData(), madeFromFirst);
    EXPECT_EQ(cache.getImage().getBounds(), juce::Rectangle<int>(0, 0, 4, 4));
}

TEST(ResampledImageCache, HoldsNoReferenceToThePicture)
{
    // Archives drop decoded pictures that only they hold.
    const auto picture = detailedPicture(8, 8);
    kp::ResampledImageCache cache;
    cache.getResampled(picture, 2, 1.0f);
    // Counted while the cache is still alive, so the single reference left is the local
    // variable's.
    EXPECT_EQ(picture.getReferenceCount(), 1);
}
} // namespace
