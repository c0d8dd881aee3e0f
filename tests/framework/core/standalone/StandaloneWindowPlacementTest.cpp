/*
 * Runs a table of saved window rectangles and display layouts through one placement function,
 * which may move a rectangle but must keep its size.
 */
#include "framework/core/standalone/StandaloneWindowPlacement.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

TEST(StandaloneWindowPlacement, ARectangleOutsideTheDisplaysMovesIntoTheirBoundsWithItsSize)
{
    const juce::Array<Rect> oneDisplay{Rect(0, 0, 1920, 1080)};
    const juce::Array<Rect> twoDisplays{Rect(0, 0, 1920, 1080), Rect(1920, 0, 1280, 1024)};

    // The limit is the far edge minus the window's size: 1920 - 600 = 1320 across and 1080 - 400 =
    // 680 down. With two displays the bounds around both count, 3200 x 1080, which gives 3200 -
    // 600 = 2600. A window larger than the bounds goes to their top left corner, and without
    // displays nothing moves.
    const struct
    {
        const char* name;
        juce::Array<Rect> displays;
        Rect saved, placed;
    } cases[] = {
        {"right of the display", oneDisplay, {5000, 100, 600, 400}, {1320, 100, 600, 400}},
        {"left of the display", oneDisplay, {-300, 100, 600, 400}, {0, 100, 600, 400}},
        {"below it", oneDisplay, {100, 900, 600, 400}, {100, 680, 600, 400}},
        {"above and left", oneDisplay, {-50, -60, 600, 400}, {0, 0, 600, 400}},
        {"wholly inside", oneDisplay, {100, 200, 600, 400}, {100, 200, 600, 400}},
        {"larger than the display", oneDisplay, {300, 300, 2500, 1200}, {0, 0, 2500, 1200}},
        {"across two displays", twoDisplays, {1600, 100, 600, 400}, {1600, 100, 600, 400}},
        {"in the gap below the smaller display", twoDisplays, {2000, 900, 600, 400},
         {2000, 680, 600, 400}},
        {"right of both", twoDisplays, {4000, 100, 600, 400}, {2600, 100, 600, 400}},
        {"no display known", juce::Array<Rect>(), {5000, 5000, 600, 400}, {5000, 5000, 600, 400}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(kp::placeWithinDisplays(c.saved, c.displays), c.placed) << c.name;
}
} // namespace
