/*
 * Checks a set of sprite frames: its initial state, combined bounds, drawing and copying. The
 * frames are solid white images, so the alpha of a canvas pixel is enough to tell where and how
 * strongly a frame was drawn.
 */
#include "framework/ui/sprites/SpriteFrames.h"

#include <gtest/gtest.h>

namespace
{
kp::SpriteFrame frame(int width, int height, int scale, juce::Point<int> offset)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::white);
    return {kp::SpriteImage(image, scale), offset};
}

TEST(SpriteFrames, StartsWithEmptyFrames)
{
    const kp::SpriteFrames frames(3);
    ASSERT_EQ(frames.size(), 3);

    for (const auto& f : frames.frames)
    {
        EXPECT_TRUE(f.image.image.isNull());
        EXPECT_EQ(f.offset, juce::Point<int>());
    }

    EXPECT_FLOAT_EQ(frames.disabledAlpha, 0.5f);
}

TEST(SpriteFrames, BoundsAreTheUnionOfTheFramesWithImages)
{
    kp::SpriteFrames frames(4);
    EXPECT_TRUE(frames.getBounds().isEmpty());

    frames.setFrame(0, frame(20, 10, 2, {5, 5})); // logical 10 x 5 at (5, 5)
    frames.setFrame(2, frame(4, 8, 1, {-2, 0}));
    frames.setFrame(3, frame(1, 1, 2, {100, 100})); // logical size 0: left out
    // The union runs from x = -2 to 5 + 10 = 15 and from y = 0 to 5 + 5 = 10, hence 17 x 10. Frame
    // 1 is still empty and adds nothing.
    EXPECT_EQ(frames.getBounds(), juce::Rectangle<int>(-2, 0, 17, 10));

    // setFrame clears the cache, out-of-range indexes are ignored.
    frames.setFrame(1, frame(4, 4, 1, {30, 30}));
    frames.setFrame(4, frame(4, 4, 1, {90, 90}));
    frames.setFrame(-1, frame(4, 4, 1, {90, 90}));
    // The new frame ends at 30 + 4 = 34, so the width grows to 34 + 2 = 36 and the height to 34,
    // with no trace of the frames at 90.
    EXPECT_EQ(frames.getBounds(), juce::Rectangle<int>(-2, 0, 36, 34));
    EXPECT_EQ(frames.size(), 4);
}

TEST(SpriteFrames, DrawsTheFrameAtItsOffsetDimmedWhenDisabled)
{
    kp::SpriteFrames frames(1);
    frames.setFrame(0, frame(2, 2, 1, {3, 3}));

    for (const bool enabled : {true, false})
    {
        juce::Image canvas(juce::Image::ARGB, 8, 8, true);
        {
            // The inner block ends the Graphics before the canvas is read.
            juce::Graphics g(canvas);
            frames.drawFrame(g, 0, enabled);
            frames.drawFrame(g, 1, enabled); // nothing
            frames.drawFrame(g, -1, enabled);
        }

        // The 2 x 2 frame covers pixels 3 and 4, so (2, 2) and (5, 5) are its nearest diagonal
        // neighbours outside.
        EXPECT_NEAR(canvas.getPixelAt(3, 3).getAlpha(), enabled ? 255 : 128, 1);
        EXPECT_EQ(canvas.getPixelAt(2, 2).getAlpha(), 0);
        EXPECT_EQ(canvas.getPixelAt(5, 5).getAlpha(), 0);
    }
}

TEST(SpriteFrames, CopiesShareThePixelData)
{
    kp::SpriteFrames frames(1);
    frames.setFrame(0, frame(2, 2, 1, {}));
    const auto copy = frames;
    // Comparing two juce::Image objects tests whether they refer to the same pixel data, not
    // whether the pixels look alike.
    EXPECT_EQ(copy.frames[0].image.image, frames.frames[0].image.image);
}
} // namespace
