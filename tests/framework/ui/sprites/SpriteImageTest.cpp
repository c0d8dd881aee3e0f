/*
 * Checks the picture type that joins pixels with a density scale, and the parser that reads such a
 * scale from a file name. Dividing pixel sizes by the scale gives logical units, and bounds, hit
 * tests and drawing are all checked in those units. The images are made in memory, and the
 * decoding test first encodes one as PNG.
 */
#include "framework/ui/sprites/SpriteImage.h"

#include <gtest/gtest.h>

namespace
{
juce::Image filledImage(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}

TEST(ParseImageScale, ReadsTheDigitOfTheSuffix)
{
    // A single digit followed by a lower-case x counts after an @ or at the very start of the
    // name. So "3x.png" gives 3, but "images/3x.png" gives 0 because the digit follows a slash. An
    // earlier @ does no harm, and the extension may be absent.
    const std::pair<const char*, int> cases[] = {{"knob@2x.png", 2},  {"images/knob@1x.png", 1},
                                                 {"knob.png", 0},     {"3x.png", 3},
                                                 {"a@12x.png", 0},    {"a@2y.png", 0},
                                                 {"a@2X.png", 0},     {"a@x2.png", 0},
                                                 {"a@b@2x", 2},       {"", 0},
                                                 {"images/3x.png", 0}};

    for (const auto& [name, expected] : cases)
        EXPECT_EQ(kp::parseImageScale(name), expected) << name;
}

TEST(SpriteImage, BoundsAreThePixelSizeOverTheScaleTruncated)
{
    const kp::SpriteImage image(filledImage(101, 51, juce::Colours::red), 2);
    // 101 / 2 = 50.5 and 51 / 2 = 25.5: the integer bounds drop the half, while the float values
    // keep it.
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 50, 25));
    EXPECT_EQ(image.getWidth(), 50);
    EXPECT_EQ(image.getHeight(), 25);
    EXPECT_FLOAT_EQ(image.getHeightFloat(), 25.5f);
    EXPECT_FLOAT_EQ(image.boundsF.getWidth(), 50.5f);
}

TEST(SpriteImage, DefaultAndUndecodableImagesAreEmpty)
{
    const kp::SpriteImage empty;
    EXPECT_TRUE(empty.image.isNull());
    EXPECT_EQ(empty.scale, 0);
    EXPECT_TRUE(empty.getBounds().isEmpty());

    // 13 is the length of the text. The stream reads the literal in place without copying it.
    juce::MemoryInputStream garbage("not a picture", 13, false);
    const kp::SpriteImage undecodable(garbage, 1);
    EXPECT_TRUE(undecodable.image.isNull());
    EXPECT_TRUE(undecodable.getBounds().isEmpty());

    // A scale of 0 has no logical size rather than a division by zero.
    EXPECT_TRUE(kp::SpriteImage(filledImage(4, 4, juce::Colours::red), 0).getBounds().isEmpty());
}

TEST(SpriteImage, DecodesFromAStream)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(filledImage(6, 4, juce::Colours::blue), png);
    // This stream does not copy either, so png must stay alive and unchanged until the picture is
    // decoded.
    juce::MemoryInputStream stream(png.getData(), png.getDataSize(), false);

    const kp::SpriteImage image(stream, 2);
    ASSERT_FALSE(image.image.isNull());
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 3, 2));
}

TEST(SpriteImage, HitTestNeedsAFullyOpaquePixelInTheBlock)
{
    // At scale 2 a logical point (x, y) stands for the 2 x 2 pixels starting at (2x, 2y). One
    // opaque pixel in that block is a hit, and alpha 254 is not enough.
    auto pixels = filledImage(4, 4, juce::Colours::transparentBlack);
    pixels.setPixelAt(3, 1, juce::Colour(0xfeff0000)); // alpha 254
    pixels.setPixelAt(1, 3, juce::Colour(0xffff0000));
    const kp::SpriteImage image(pixels, 2);

    EXPECT_FALSE(image.hitTest(1, 0)); // block (2..3, 0..1) holds only alpha 254
    EXPECT_TRUE(image.hitTest(0, 1));  // block (0..1, 2..3) holds the opaque pixel
    EXPECT_FALSE(image.hitTest(0, 0));
    EXPECT_FALSE(image.hitTest(2, 0)); // outside reads as transparent
    EXPECT_FALSE(image.hitTest(-1, -1));
    EXPECT_FALSE(kp::SpriteImage().hitTest(0, 0));
}

TEST(SpriteImage, DrawAtPlacesTheImageAtLogicalCoordinates)
{
    juce::Image canvas(juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g(canvas);
        kp::SpriteImage(filledImage(4, 4, juce::Colours::red), 2).drawAt(g, 3, 4);
    }

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            // 4 x 4 pixels at scale 2 cover 2 x 2 canvas pixels, so the square spans x = 3 to 4
            // and y = 4 to 5.
            const bool inside = x >= 3 && x < 5 && y >= 4 && y < 6;
            EXPECT_EQ(canvas.getPixelAt(x, y).getAlpha(), inside ? 255 : 0) << x << "," << y;
        }
}

TEST(SpriteImage, DrawSectionScalesTheSourceIntoTheDestination)
{
    auto pixels = filledImage(4, 2, juce::Colours::red);
    pixels.clear({2, 0, 2, 2}, juce::Colours::blue);

    juce::Image canvas(juce::Image::ARGB, 8, 8, true);
    {
        juce::Graphics g(canvas);
        // The destination comes first, then the source, which is in logical units too: (1, 0, 1,
        // 1) means pixels 2 to 3 across, the blue half. Read as pixels it would pick red. The
        // destination covers 2 to 5 in both directions.
        kp::SpriteImage(pixels, 2).drawSection(g, {2, 2, 4, 4}, {1, 0, 1, 1});
    }

    EXPECT_EQ(canvas.getPixelAt(3, 3), juce::Colours::blue);
    EXPECT_EQ(canvas.getPixelAt(5, 5), juce::Colours::blue);
    EXPECT_EQ(canvas.getPixelAt(1, 1).getAlpha(), 0);
    EXPECT_EQ(canvas.getPixelAt(6, 6).getAlpha(), 0);
}
} // namespace
