/*
 * Checks a waiting wheel's radius, the times when its timer runs, and the fading of its spokes.
 * The timer needs the wheel to be both started and showing, and it follows each change in
 * visibility or parent. The timer test runs a message loop, because the frames advance through
 * timer callbacks.
 */
#include "framework/ui/widgets/WaitingWheel.h"

#include "support/MessageLoop.h"
#include "support/WindowAtoms.h"

#include <gtest/gtest.h>

namespace
{
using kp::WaitingWheel;

TEST(WaitingWheelTest, RadiusIsHalfTheSmallerSideUnlessTheMaximumIsSmaller)
{
    juce::ScopedJuceInitialiser_GUI juce;
    WaitingWheel wheel("wait");
    wheel.setSize(100, 60);
    // In 100 by 60 the natural radius is 30. A maximum of 20 lowers it, 50 cannot raise it, and
    // zero or a negative number sets no limit.
    const std::pair<float, float> cases[] = {
        {0.0f, 30.0f}, {50.0f, 30.0f}, {30.0f, 30.0f}, {20.0f, 20.0f}, {-5.0f, 30.0f}};
    for (const auto& [maxRadius, radius] : cases)
    {
        wheel.setMaxRadius(maxRadius);
        EXPECT_EQ(wheel.getRadius(), radius) << maxRadius;
    }
}

TEST(WaitingWheelTest, TimerRunsOnlyWhileStartedAndShowing)
{
    ASSERT_TRUE(zeltest::prepareWindowAtoms());
    zeltest::ScopedMessageLoop loop;
    juce::Component window;
    window.setSize(200, 200);
    WaitingWheel wheel("wait");
    wheel.setSize(40, 40);
    // Both begin as true, so false shows that the wheel leaves clicks to what lies beneath it.
    bool self = true, children = true;
    wheel.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);

    window.addAndMakeVisible(wheel);
    EXPECT_FALSE(wheel.isTimerRunning()); // not started

    wheel.start();
    EXPECT_FALSE(wheel.isTimerRunning()); // the window has no peer: nothing shows
    // Being started is remembered apart from the timer, which is why showing the window later is
    // enough to set it going.
    EXPECT_TRUE(wheel.isAnimating());

    window.addToDesktop(0);
    window.setVisible(true);
    EXPECT_TRUE(wheel.isShowing());
    EXPECT_TRUE(wheel.isTimerRunning());
    EXPECT_TRUE(loop.runUntil([&] { return wheel.getCurrentFrame() >= 2; }));

    wheel.setVisible(false);
    EXPECT_FALSE(wheel.isTimerRunning());
    // Showing the wheel again resumes the timer without a second start().
    wheel.setVisible(true);
    EXPECT_TRUE(wheel.isTimerRunning());

    window.removeChildComponent(&wheel);
    EXPECT_FALSE(wheel.isTimerRunning());
    window.removeFromDesktop();
}

TEST(WaitingWheelTest, NewestSpokeIsOpaqueAndOlderOnesFade)
{
    juce::ScopedJuceInitialiser_GUI juce;
    WaitingWheel wheel("wait");
    wheel.setBounds(0, 0, 100, 100);
    wheel.setSpokeColour(juce::Colours::black);

    juce::Image image(juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g(image);
        wheel.paintEntireComponent(g, true);
    }
    EXPECT_EQ(image.getPixelAt(50, 20).getAlpha(), 255); // frame 0: the newest points up
    EXPECT_EQ(image.getPixelAt(50, 50).getAlpha(), 0);   // the hub is empty
    EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0);     // a transparent background
    // The offset (-30, -17) is about 34 pixels from the hub, well within the radius of 50.
    const auto older = image.getPixelAt(50 - 30, 50 - 17).getAlpha(); // one turn back (-60 deg)
    EXPECT_GT(older, 0);
    EXPECT_LT(older, 255);
}
} // namespace
