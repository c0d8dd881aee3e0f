/*
 * Checks how a scroll bar look-and-feel measures its parts and paints thumb and track. One look,
 * given an inset and four fixed colours, is first asked for its sizes. It then draws an upright 8
 * x 100 bar into off-screen images, and single pixels are compared while the mouse state and the
 * bar's enabled state change.
 */
#include "product/editor/brox/FlatScrollBarLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
TEST(FlatScrollBarLookAndFeelTest, ThumbIsInsetTintedAndAtLeastTenLongPlusInsets)
{
    // Declared before the bars so that it is destroyed after them: `vertical` refers to it until
    // its own end.
    brox::FlatScrollBarLookAndFeel look;
    look.thumbInsets = juce::BorderSize<int>(1);
    look.setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xff282828));
    look.setColour(brox::FlatScrollBarLookAndFeel::thumbOverColourId, juce::Colour(0x1affffff));
    look.setColour(brox::FlatScrollBarLookAndFeel::thumbDownColourId, juce::Colour(0x33ffffff));
    look.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0xff000000));

    juce::ScrollBar vertical(true), horizontal(false);
    vertical.setSize(8, 100);
    horizontal.setSize(100, 8);
    vertical.setLookAndFeel(&look);
    // Ten plus the inset at both ends: 10 + 1 + 1 = 12.
    EXPECT_EQ(look.getMinimumScrollbarThumbSize(vertical), 12);
    EXPECT_EQ(look.getMinimumScrollbarThumbSize(horizontal), 12);
    EXPECT_EQ(look.getScrollbarButtonSize(vertical), 8);
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 12);
    EXPECT_FALSE(look.areScrollbarButtonsVisible());

    const auto plain = juce::Colour(0xff282828);
    struct Case
    {
        bool over, down;
        juce::Colour thumb;
    };
    const Case cases[] = {
        {false, false, plain},
        {true, false, plain.overlaidWith(juce::Colour(0x1affffff))},
        {true, true, plain.overlaidWith(juce::Colour(0x33ffffff))},
    };

    for (const auto& c : cases)
    {
        juce::Image image(juce::Image::ARGB, 8, 100, true);
        juce::Graphics g(image);
        // The thumb covers 20 to 50 along the bar, so an inset of 1 leaves rows 21 to 48 and
        // columns 1 to 6; row 20 and column 0 must show the track.
        look.drawScrollbar(g, vertical, 0, 0, 8, 100, true, 20, 30, c.over, c.down);
        EXPECT_EQ(image.getPixelAt(4, 30), c.thumb) << c.over << c.down;
        EXPECT_EQ(image.getPixelAt(0, 30), juce::Colour(0xff000000)) << "inset by one";
        EXPECT_EQ(image.getPixelAt(4, 20), juce::Colour(0xff000000));
        EXPECT_EQ(image.getPixelAt(4, 80), juce::Colour(0xff000000)) << "the track";
    }

    vertical.setEnabled(false);
    juce::Image image(juce::Image::ARGB, 8, 100, true);
    juce::Graphics g(image);
    look.drawScrollbar(g, vertical, 0, 0, 8, 100, true, 20, 30, false, false);
    EXPECT_EQ(image.getPixelAt(4, 30), juce::Colour(0xff000000)) << "no thumb when disabled";
}
} // namespace
