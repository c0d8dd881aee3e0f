/*
 * Checks the area covered by a component's children and the resizing of the parent to fit them,
 * with hidden and zero-sized children mixed in.
 */
#include "framework/ui/widgets/ChildrenBounds.h"

#include <gtest/gtest.h>

namespace
{
TEST(ChildrenBoundsTest, FitsAroundVisibleChildrenWithOptionalMargins)
{
    juce::Component parent, a, b, hidden, empty;
    parent.setBounds(5, 6, 300, 300);
    parent.addAndMakeVisible(a);
    parent.addAndMakeVisible(b);
    parent.addChildComponent(hidden);
    parent.addAndMakeVisible(empty);
    a.setBounds(10, 20, 50, 10);
    b.setBounds(60, 40, 50, 30);
    hidden.setBounds(0, 0, 200, 200);
    // Visible but without width, so it must be ignored; otherwise the area would stretch to 250.
    empty.setBounds(250, 250, 0, 10);

    EXPECT_EQ(kp::getChildrenBounds(parent, false), juce::Rectangle<int>(10, 20, 100, 50));
    EXPECT_EQ(kp::getChildrenBounds(parent, true), juce::Rectangle<int>(0, 0, 200, 200));

    // The children end at x = 110 and y = 70. Repeating the left margin of 10 gives width 120, and
    // repeating the top margin of 20 gives height 90.
    const std::tuple<bool, bool, int, int> cases[] = {
        {true, true, 120, 90}, {false, false, 110, 70}, {true, false, 120, 70}};
    for (const auto& [repeatLeft, repeatTop, width, height] : cases)
    {
        kp::setSizeToFitChildren(parent, false, repeatLeft, repeatTop);
        EXPECT_EQ(parent.getBounds(), juce::Rectangle<int>(5, 6, width, height));
    }
}

TEST(ChildrenBoundsTest, NoVisibleChildrenGiveNothing)
{
    juce::Component parent, hidden;
    parent.setBounds(0, 0, 50, 50);
    parent.addChildComponent(hidden);
    hidden.setBounds(10, 10, 10, 10);

    EXPECT_EQ(kp::getChildrenBounds(parent, false), juce::Rectangle<int>());
    kp::setSizeToFitChildren(parent, false, true, true);
    EXPECT_EQ(parent.getBounds(), juce::Rectangle<int>());
}
} // namespace
