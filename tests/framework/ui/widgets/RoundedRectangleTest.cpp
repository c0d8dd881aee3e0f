/*
 * Checks rounded rectangles as paths, fills and outlines, by counting path elements and by reading
 * rendered pixels. The corner flags run clockwise from the top left, and a flagged corner is cut
 * away while the others stay square.
 */
#include "framework/ui/widgets/RoundedRectangle.h"

#include <gtest/gtest.h>

namespace
{
struct PathCounts
{
    int lines = 0, curves = 0, closes = 0;
};

// The start of a sub-path is not counted, and a closing segment counts as a close and not as a
// line.
PathCounts countElements(const juce::Path& path)
{
    PathCounts counts;
    for (juce::Path::Iterator i(path); i.next();)
    {
        if (i.elementType == juce::Path::Iterator::lineTo)
            ++counts.lines;
        else if (i.elementType == juce::Path::Iterator::cubicTo ||
                 i.elementType == juce::Path::Iterator::quadraticTo)
            ++counts.curves;
        else if (i.elementType == juce::Path::Iterator::closePath)
            ++counts.closes;
    }
    return counts;
}

TEST(RoundedRectangleTest, SquareCornersGiveAClosedRectangleOfFourLines)
{
    juce::Path path;
    // A corner size of 5 is passed, but with no corner flagged it must not produce a curve.
    kp::addRoundedRectangle(path, false, false, false, false, {10.0f, 20.0f, 30.0f, 40.0f}, 5.0f);
    const auto counts = countElements(path);
    EXPECT_EQ(counts.lines, 3); // and the closing segment
    EXPECT_EQ(counts.curves, 0);
    EXPECT_EQ(counts.closes, 1);
    EXPECT_EQ(path.getBounds(), juce::Rectangle<float>(10.0f, 20.0f, 30.0f, 40.0f));
}

// The rectangle covers the whole image, so alpha is 255 inside the shape and 0 in a corner that
// was cut away.
juce::Image fill(bool topLeft, bool topRight, bool bottomRight, bool bottomLeft)
{
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    kp::fillRoundedRectangle(g, {0.0f, 0.0f, 40.0f, 40.0f}, topLeft, topRight, bottomRight,
                             bottomLeft, 15.0f);
    return image;
}

TEST(RoundedRectangleTest, OnlyFlaggedCornersAreRounded)
{
    // The points follow the order of the flags, so one index serves both. With a radius of 15 the
    // arc's centre is 15 pixels in from both sides; the middle of pixel (1, 1) is about 19 pixels
    // from it and so outside the curve.
    const juce::Point<int> corners[] = {{1, 1}, {38, 1}, {38, 38}, {1, 38}};
    for (int flagged = 0; flagged < 4; ++flagged)
    {
        const auto image = fill(flagged == 0, flagged == 1, flagged == 2, flagged == 3);
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_EQ(image.getPixelAt(corners[corner].x, corners[corner].y).getAlpha(),
                      corner == flagged ? 0 : 255)
                << flagged << " " << corner;
        EXPECT_EQ(image.getPixelAt(20, 20).getAlpha(), 255);
    }

    juce::Path path;
    kp::addRoundedRectangle(path, true, true, true, true, {0.0f, 0.0f, 40.0f, 40.0f}, 15.0f);
    // Each rectangle, grown by 0.01, must contain the other, which makes them equal apart from
    // rounding.
    EXPECT_TRUE(path.getBounds().expanded(0.01f).contains(juce::Rectangle<float>(0, 0, 40, 40)));
    EXPECT_TRUE(juce::Rectangle<float>(0, 0, 40, 40).expanded(0.01f).contains(path.getBounds()));
    // (20, 1) lies under the straight part of the top edge, while (1, 1) lies in the cut corner.
    EXPECT_TRUE(path.contains(20.0f, 1.0f));
    EXPECT_FALSE(path.contains(1.0f, 1.0f));
}

TEST(RoundedRectangleTest, OutlineIsStrokedOnTheEdge)
{
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        kp::drawRoundedRectangle(g, {10.0f, 10.0f, 20.0f, 20.0f}, false, false, false, false, 4.0f,
                                 2.0f);
    }
    EXPECT_EQ(image.getPixelAt(20, 10).getAlpha(), 255);
    EXPECT_EQ(image.getPixelAt(20, 20).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(20, 14).getAlpha(), 0);
}
} // namespace
