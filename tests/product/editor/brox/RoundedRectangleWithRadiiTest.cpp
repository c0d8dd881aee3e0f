/*
 * Checks the outline and the fill of a rectangle whose four corners have separate radii, by asking
 * the path which points it contains and by reading painted pixels.
 */
#include "product/editor/brox/RoundedRectangleWithRadii.h"

#include <gtest/gtest.h>

namespace
{
TEST(RoundedRectangleWithRadiiTest, CornersAreSharpOrRoundedEachOnItsOwnAndRadiiAreLimited)
{
    const juce::Rectangle<float> area(10.0f, 20.0f, 40.0f, 20.0f);

    juce::Path sharp;
    brox::addRoundedRectangleWithRadii(sharp, area, 0.0f, -1.0f, 0.0f, 0.0f);
    EXPECT_EQ(sharp.getBounds(), area);
    // Each probe lies 2% of the way to the centre, (10.4, 20.2) for the top left, so a visibly
    // rounded corner would leave it outside. The radius of -1 must act like 0.
    for (auto corner : {area.getTopLeft(), area.getTopRight(), area.getBottomLeft(),
                        area.getBottomRight()})
        EXPECT_TRUE(sharp.contains(corner + (area.getCentre() - corner) * 0.02f));

    // Only the top-left corner rounded, by far more than half the shorter side (10).
    juce::Path oneRound;
    brox::addRoundedRectangleWithRadii(oneRound, area, 100.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(oneRound.getBounds(), area);
    // With the radius limited to 10 the arc's centre is (20, 30), and this point is about 12.7
    // away from it.
    EXPECT_FALSE(oneRound.contains(11.0f, 21.0f));
    EXPECT_TRUE(oneRound.contains(20.0f, 30.0f)) << "the arc's centre lies 10 inside";
    EXPECT_TRUE(oneRound.contains(49.5f, 20.5f));
    EXPECT_TRUE(oneRound.contains(10.5f, 39.5f));

    juce::Image image(juce::Image::ARGB, 60, 60, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::blue);
    brox::fillRoundedRectangleWithRadii(g, juce::Colours::red, area, 0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_EQ(image.getPixelAt(11, 21), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(10, 39).getAlpha(), 0) << "bottom-left corner is round";
    // Filled without setting a colour again, to show what the call above left in the graphics
    // context.
    g.fillRect(0, 0, 2, 2);
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colours::blue) << "the colour is restored";
}
} // namespace
