/*
 * Checks table lookup by linear interpolation in two, three and four dimensions, together with the
 * search that picks the axis segment for a coordinate. The tables are filled from a function that
 * is linear along each axis, so a lookup has to return that function's own value between
 * breakpoints and beyond the ends. A separate table with a single non-zero entry shows how far one
 * value reaches.
 */
#include "dsp/design/CorrectionGrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The last step is 2 wide where the others are 1, so a lookup that assumed even spacing would
// miss.
const double axisA[] = {0.0, 1.0, 2.0, 4.0};
const double axisB[] = {-1.0, 0.0, 1.0};
const double axisC[] = {10.0, 20.0, 30.0};
const double axisD[] = {0.0, 0.5, 1.0};

// A function that linear interpolation reproduces exactly, inside and outside the axes.
double multilinear(double a, double b, double c = 0.0, double d = 0.0)
{
    return 1.0 + 2.0 * a - 3.0 * b + 0.5 * a * b + 0.1 * c - 0.02 * a * c + 4.0 * d + d * b;
}

template <size_t N> constexpr int sizeOf(const double (&)[N])
{
    return static_cast<int>(N);
}
} // namespace

TEST(CorrectionGrid, BinarySearchGivesTheNeighboursAndTheEndPairsOutside)
{
    // A breakpoint belongs to the segment it starts, so 1.0 gives 1. The last one has no segment
    // after it: 4.0 stays in segment 2, which also serves 99.0.
    const std::vector<std::pair<double, int>> cases = {
        {-5.0, 0}, {0.0, 0}, {0.5, 0}, {1.0, 1}, {1.5, 1}, {2.0, 2}, {3.9, 2}, {4.0, 2}, {99.0, 2}};

    for (const auto& [coordinate, segment] : cases)
        EXPECT_EQ(findAxisSegment(axisA, 4, coordinate), segment) << coordinate;

    const double two[] = {0.0, 1.0};
    EXPECT_EQ(findAxisSegment(two, 2, -1.0), 0);
    EXPECT_EQ(findAxisSegment(two, 2, 2.0), 0);
}

TEST(CorrectionGrid, LookupsInterpolateAndExtrapolateLinearlyInEveryDimension)
{
    std::vector<double> values2, values3, values4;

    // The last coordinate runs fastest, so the 2D value for row ia and column ib sits at ia * 3 +
    // ib. The tables get 12, 36 and 108 values.
    for (double a : axisA)
        for (double b : axisB)
        {
            values2.push_back(multilinear(a, b));

            for (double c : axisC)
            {
                values3.push_back(multilinear(a, b, c));

                for (double d : axisD)
                    values4.push_back(multilinear(a, b, c, d));
            }
        }

    // Rows a, columns b; planes a, rows b, columns c; blocks a ... columns d.
    const CorrectionGrid2D grid2(axisA, 4, axisB, 3, values2.data());
    const CorrectionGrid3D grid3(axisA, 4, axisB, 3, axisC, 3, values3.data());
    const CorrectionGrid4D grid4(axisA, 4, axisB, 3, axisC, 3, axisD, 3, values4.data());

    struct Point
    {
        double a, b, c, d;
    };

    const Point points[] = {
        {0.0, -1.0, 10.0, 0.0},   {0.3, 0.2, 12.0, 0.1},  {2.5, 0.9, 25.0, 0.75},
        {4.0, 1.0, 30.0, 1.0},    {-2.0, 0.5, 15.0, 0.2}, {7.0, 3.0, 50.0, 2.0}, // outside: lines
        {1.0, -4.0, -10.0, -1.0},
    };

    for (const auto& p : points)
    {
        SCOPED_TRACE(testing::Message() << p.a << ", " << p.b << ", " << p.c << ", " << p.d);
        EXPECT_NEAR(grid2.lookup(p.a, p.b), multilinear(p.a, p.b), 1e-12);
        EXPECT_NEAR(grid3.lookup(p.a, p.b, p.c), multilinear(p.a, p.b, p.c), 1e-12);
        EXPECT_NEAR(grid4.lookup(p.a, p.b, p.c, p.d), multilinear(p.a, p.b, p.c, p.d), 1e-12);
    }
}

TEST(CorrectionGrid, ValuesBetweenBreakpointsComeFromTheTwoNeighboursOnly)
{
    // A bump at one breakpoint: it reaches only the segments next to it.
    const double values[] = {0.0, 0.0, 0.0, 0.0, 8.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // The 8.0 has index 4 = 1 * 3 + 1, so it belongs to a = 1, b = 0.
    const CorrectionGrid2D grid(axisA, sizeOf(axisA), axisB, sizeOf(axisB), values);

    EXPECT_DOUBLE_EQ(grid.lookup(1.0, 0.0), 8.0);
    EXPECT_DOUBLE_EQ(grid.lookup(0.5, 0.0), 4.0);
    EXPECT_DOUBLE_EQ(grid.lookup(1.0, 0.5), 4.0);
    EXPECT_DOUBLE_EQ(grid.lookup(3.0, 0.0), 0.0);
    // From a = 0 to a = 1 the value climbs from 0 to 8; the same slope carried one unit below the
    // axis gives -8.
    EXPECT_DOUBLE_EQ(grid.lookup(-1.0, 0.0), -8.0) << "extrapolated from the first two rows";
}
