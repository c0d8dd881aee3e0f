/*
 * Checks which frame a sprite look-and-feel draws for a rotary slider's position, and how opaque
 * it is when the slider is disabled. Frames carry their number as their red value, so one pixel
 * read back from an off-screen image identifies the frame. The drawing method is called directly,
 * so no slider has to be on screen.
 */
#include "framework/ui/sprites/KnobLaF.h"

#include "SpriteArchiveFixture.h"

#include <gtest/gtest.h>

namespace
{
// Frame i is one pixel of red value i.
juce::File numberedFrames(zeltest::SpriteArchiveFixture& archive, int numFrames)
{
    // Red is a single byte, so at most 256 frames can be told apart this way.
    for (int i = 0; i < numFrames; ++i)
        archive.addPicture(juce::String(i) + "@1x.png", 1, 1, juce::Colour((juce::uint8)i, 0, 0));
    return archive.write();
}

// The red value of the pixel the knob draws at sliderPos, -1 when it draws nothing.
int drawnFrame(kp::box::KnobLaF& lookAndFeel, juce::Slider& slider, float sliderPos)
{
    // Starts transparent, which separates "nothing drawn" from frame 0, an opaque black pixel.
    juce::Image image(juce::Image::ARGB, 2, 2, true);
    juce::Graphics g(image);
    lookAndFeel.drawRotarySlider(g, 0, 0, 2, 2, sliderPos, 0.0f, 1.0f, slider);
    const auto pixel = image.getPixelAt(0, 0);
    return pixel.getAlpha() == 0 ? -1 : pixel.getRed();
}

TEST(KnobLaF, DrawsTheFrameNearestTheSliderPosition)
{
    juce::ScopedJuceInitialiser_GUI juce;
    zeltest::SpriteArchiveFixture archive;
    kp::box::Box box(numberedFrames(archive, 101));
    kp::box::KnobLaF lookAndFeel(box, kp::box::Box::preloadOnFirstFrameAccess, -1);
    juce::Slider slider;

    // With 101 frames the position times 100 is rounded: 0.004 gives 0.4 and frame 0, 0.006 gives
    // 0.6 and frame 1, 0.995 gives 99.5 and frame 100.
    const std::pair<float, int> cases[] = {{0.0f, 0},   {0.5f, 50},  {1.0f, 100},
                                           {0.004f, 0}, {0.006f, 1}, {0.995f, 100}};
    for (const auto& [position, frame] : cases)
        EXPECT_EQ(drawnFrame(lookAndFeel, slider, position), frame) << position;
}

TEST(KnobLaF, OneFrameShowsEverywhereAndNoFramesNothing)
{
    juce::ScopedJuceInitialiser_GUI juce;
    zeltest::SpriteArchiveFixture one;
    kp::box::Box single(numberedFrames(one, 1));
    kp::box::Box empty{juce::File()};
    kp::box::KnobLaF singleLaF(single, kp::box::Box::preloadAtOnce, -1);
    kp::box::KnobLaF emptyLaF(empty, kp::box::Box::preloadAtOnce, -1);
    juce::Slider slider;

    for (const auto position : {0.0f, 0.7f, 1.0f})
    {
        EXPECT_EQ(drawnFrame(singleLaF, slider, position), 0);
        EXPECT_EQ(drawnFrame(emptyLaF, slider, position), -1);
    }
}

TEST(KnobLaF, ADisabledKnobIsHalfOpaqueUnlessTheSliderSaysOtherwise)
{
    juce::ScopedJuceInitialiser_GUI juce;
    zeltest::SpriteArchiveFixture archive;
    archive.addPicture("0@1x.png", 1, 1, juce::Colours::white);
    kp::box::Box box(archive.write());
    kp::box::KnobLaF lookAndFeel(box, kp::box::Box::preloadOnFirstFrameAccess, -1);
    juce::Slider slider;
    slider.setLookAndFeel(&lookAndFeel);
    slider.setEnabled(false);

    // The frame is opaque white, so the alpha read back is the opacity it was drawn with. Each
    // call starts on a new transparent image, so draws do not add up.
    const auto alpha = [&]
    {
        juce::Image image(juce::Image::ARGB, 1, 1, true);
        juce::Graphics g(image);
        lookAndFeel.drawRotarySlider(g, 0, 0, 1, 1, 0.0f, 0.0f, 1.0f, slider);
        return image.getPixelAt(0, 0).getAlpha();
    };

    EXPECT_NEAR(alpha(), 128, 1);
    slider.setColour(kp::box::disabledColourId, juce::Colours::black.withAlpha(0.75f));
    // The colour set on the slider itself takes over from the default: 0.75 x 255 = 191.25.
    EXPECT_NEAR(alpha(), 191, 1);
    // JUCE expects no component to refer to a look-and-feel that is being destroyed, so the slider
    // lets go of it first.
    slider.setLookAndFeel(nullptr);
}
} // namespace
