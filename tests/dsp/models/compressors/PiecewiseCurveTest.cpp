/*
 * Fits piecewise curves to known functions, then checks how closely they follow them and which
 * arguments they accept. Each test calls fit before it reads the curve. The accuracy tests share
 * one sweep that returns the worst relative error, while the range test probes both ends directly.
 */
#include "dsp/models/compressors/PiecewiseCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** The largest error relative to f over a fine sweep of [start, end), ends included. */
template <typename T, int pieces, typename Function>
double worstRelativeError(const PiecewiseCurve<T, pieces>& curve, double start, double end,
                          Function&& f)
{
    double worst = 0.0;
    constexpr int steps = 20000;
    for (int k = 0; k <= steps; ++k)
    {
        // The last step, k = 20000, lands on end itself, which the curve does not cover, so it is
        // pulled down to the next value of T below.
        const T x = std::min(static_cast<T>(start + (end - start) * k / steps),
                             std::nextafter(static_cast<T>(end), static_cast<T>(start)));
        EXPECT_TRUE(curve.covers(x)) << x;
        const double exact = f(static_cast<double>(x));
        // f must stay positive here: a negative exact would make the quotient negative, and max
        // would ignore it.
        worst = std::max(worst, std::abs(static_cast<double>(curve(x)) - exact) / exact);
    }
    return worst;
}
} // namespace

TEST(PiecewiseCurve, FollowsASmoothFunctionInDoubleAndInFloat)
{
    const auto f = [](double x) { return std::exp(3.0 * x) + std::sin(x); };

    PiecewiseCurve<double, 16> inDouble;
    inDouble.fit(0.5, 1.5, f);
    EXPECT_LT(worstRelativeError(inDouble, 0.5, 1.5, f), 1.0e-10);

    PiecewiseCurve<float, 16> inFloat;
    inFloat.fit(0.5, 1.5, f);
    EXPECT_LT(worstRelativeError(inFloat, 0.5, 1.5, f), 5.0e-7);
}

TEST(PiecewiseCurve, KinksOnPieceBoundariesCostNothing)
{
    // The second derivative jumps at 1, a boundary of pieces of 1/8.
    const auto f = [](double x) { return x < 1.0 ? 1.0 + x * x : 2.0 * x; };
    PiecewiseCurve<double, 8> curve;
    curve.fit(0.0, 2.0, f);
    EXPECT_LT(worstRelativeError(curve, 0.0, 2.0, f), 1.0e-13);
}

TEST(PiecewiseCurve, CoversItsRangeWithoutTheEnd)
{
    PiecewiseCurve<double, 4> curve;
    curve.fit(1.0, 2.0, [](double x) { return x; });
    EXPECT_TRUE(curve.covers(1.0));
    EXPECT_TRUE(curve.covers(std::nextafter(2.0, 0.0)));
    EXPECT_FALSE(curve.covers(std::nextafter(1.0, 0.0)));
    EXPECT_FALSE(curve.covers(2.0));
}
