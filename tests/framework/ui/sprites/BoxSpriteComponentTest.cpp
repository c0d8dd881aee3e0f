/*
 * Writes small sprite archives and checks what a component takes from them: its size, the area
 * that accepts clicks and the pixels it paints. Painting goes into an off-screen image, so it can
 * be compared pixel by pixel without a window.
 */
#include "framework/ui/sprites/BoxSpriteComponent.h"

#include "SpriteArchiveFixture.h"

#include <gtest/gtest.h>

namespace
{
juce::Image render(juce::Component& component)
{
    // The image starts transparent, so a pixel of alpha 0 was not painted. The final argument of
    // the paint call ignores the component's own alpha level.
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

// A mask of 6 x 4 logical pixels at scale 2: opaque on the left half, alpha 254 on the right.
juce::MemoryBlock halfOpaqueMask()
{
    juce::Image mask(juce::Image::ARGB, 12, 8, true);
    mask.clear({0, 0, 6, 8}, juce::Colours::white);
    mask.clear({6, 0, 6, 8}, juce::Colours::white.withAlpha((juce::uint8)254));
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(mask, png);
    return png.getMemoryBlock();
}

TEST(BoxSpriteComponent, TakesItsSizeAndHitAreaFromTheMask)
{
    juce::ScopedJuceInitialiser_GUI juce;
    zeltest::SpriteArchiveFixture archive;
    archive.addPicture("0@2x.png", 12, 8).add("_hit_test@2x.png", halfOpaqueMask());
    kp::box::Box box(archive.write());
    kp::box::SpriteComponent sprite(box, kp::box::Box::preloadOnFirstFrameAccess);

    // 12 x 8 pixels at scale 2 are 6 x 4 logical ones. Hit tests use logical positions: (2, 3) is
    // pixel (4, 6) in the opaque half, x = 3 is pixel 6 where alpha drops, and x = 6 is past the
    // edge.
    EXPECT_EQ(sprite.getBounds(), juce::Rectangle<int>(0, 0, 6, 4));
    EXPECT_TRUE(sprite.hitTest(0, 0));
    EXPECT_TRUE(sprite.hitTest(2, 3));
    EXPECT_FALSE(sprite.hitTest(3, 0)); // alpha 254 lets clicks through
    EXPECT_FALSE(sprite.hitTest(6, 0));
}

TEST(BoxSpriteComponent, WithoutAMaskKeepsItsSizeAndIsHitEverywhere)
{
    juce::ScopedJuceInitialiser_GUI juce;
    kp::box::Box empty{juce::File()};
    kp::box::SpriteComponent sprite(empty, kp::box::Box::preloadOnFirstFrameAccess);
    // No mask gives a size here, so it is set by hand.
    sprite.setSize(5, 5);
    sprite.setFrame(0);

    EXPECT_EQ(sprite.getNumFrames(), 0);
    EXPECT_EQ(sprite.getCurrentFrame(), 0);
    EXPECT_TRUE(sprite.hitTest(4, 4));
    EXPECT_EQ(render(sprite).getPixelAt(2, 2).getAlpha(), 0);
}

TEST(BoxSpriteComponent, PaintsItsFrameAtTheDisabledColoursAlphaWhenDisabled)
{
    juce::ScopedJuceInitialiser_GUI juce;
    zeltest::SpriteArchiveFixture archive;
    archive.addPicture("0@1x.png", 4, 4, juce::Colours::red)
        .addPicture("1@1x.png", 4, 4, juce::Colours::blue);
    kp::box::Box box(archive.write());
    kp::box::SpriteComponent sprite(box, kp::box::Box::preloadOnFirstFrameAccess);
    sprite.setSize(4, 4);
    sprite.setFrame(1);

    EXPECT_EQ(render(sprite).getPixelAt(1, 1), juce::Colours::blue);

    sprite.setEnabled(false);
    // Half of 255 is 127.5, hence 128 with a tolerance of one.
    EXPECT_NEAR(render(sprite).getPixelAt(1, 1).getAlpha(), 128, 1);

    sprite.setColour(kp::box::disabledColourId, juce::Colours::black.withAlpha(0.25f));
    // The colour's alpha replaces the default: 0.25 x 255 = 63.75.
    EXPECT_NEAR(render(sprite).getPixelAt(1, 1).getAlpha(), 64, 1);
}
} // namespace
