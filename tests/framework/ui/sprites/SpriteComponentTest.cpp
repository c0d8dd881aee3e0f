/*
 * Checks a component that shows one frame of a sprite set: which frame it starts on and how it
 * paints. Frames are solid colours made in memory, and the component is rendered into an image, so
 * no window is needed.
 */
#include "framework/ui/sprites/SpriteComponent.h"

#include <gtest/gtest.h>

namespace
{
kp::SpriteFrames colouredFrames(std::initializer_list<juce::Colour> colours)
{
    kp::SpriteFrames frames((int)colours.size());
    int index = 0;

    for (const auto colour : colours)
    {
        juce::Image image(juce::Image::ARGB, 4, 4, true);
        image.clear(image.getBounds(), colour);
        // At scale 1 and offset (1, 1), the 4 x 4 frame covers pixels 1 to 4 in both directions
        // and leaves (0, 0) clear.
        frames.setFrame(index++, {kp::SpriteImage(image, 1), {1, 1}});
    }

    return frames;
}

juce::Colour renderedPixel(juce::Component& component, int x, int y)
{
    juce::Image image(juce::Image::ARGB, 8, 8, true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image.getPixelAt(x, y);
}

TEST(SpriteComponent, StartsOnAValidInitialFrameElseOnTheFirst)
{
    // Declared first so that JUCE is initialised before the component is made and shut down after
    // it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto frames = colouredFrames({juce::Colours::red, juce::Colours::blue});

    const std::pair<int, int> cases[] = {{1, 1}, {5, 0}, {-1, 0}, {0, 0}};
    for (const auto& [initial, shown] : cases)
    {
        kp::SpriteComponent sprite("lid", frames, initial);
        EXPECT_EQ(sprite.getCurrentFrame(), shown) << initial;
        EXPECT_EQ(sprite.getNumFrames(), 2);
        EXPECT_EQ(sprite.getName(), "lid");
    }
}

TEST(SpriteComponent, PaintsTheFrameAtItsOffsetAndHalfOpaqueWhenDisabled)
{
    juce::ScopedJuceInitialiser_GUI juce;
    kp::SpriteComponent sprite("lid", colouredFrames({juce::Colours::red, juce::Colours::blue}), 1);
    sprite.setBounds(0, 0, 8, 8);

    EXPECT_EQ(renderedPixel(sprite, 0, 0).getAlpha(), 0);
    EXPECT_EQ(renderedPixel(sprite, 1, 1), juce::Colours::blue);

    sprite.setEnabled(false);
    // Half of 255 rounds to 127 or 128, hence the tolerance of one.
    EXPECT_NEAR(renderedPixel(sprite, 2, 2).getAlpha(), 128, 1);
}
} // namespace
