/*
 * Sweeps the vector logarithm and exponential over nearly the whole range of normal floats and
 * compares them with the double-precision library functions. Results are read back lane by lane,
 * and the first point out of bounds ends the test.
 */
#include "dsp/math/LogExpLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
float lane(__m128 lanes, int k)
{
    alignas(16) float values[4];
    _mm_store_ps(values, lanes);
    return values[k];
}

TEST(LogExpLanes, ScaledLogIsWithinItsBoundOverTheFloatRange)
{
    // Four neighbouring points per vector, so that every lane is exercised.
    for (double exponent = -37.0; exponent < 38.0; exponent += 0.0007)
    {
        const float x = static_cast<float>(std::pow(10.0, exponent));
        // At the ends of the sweep the lanes stay normal and finite: the smallest is just under
        // 1e-37 and the largest just under 1.5e38.
        const __m128 lanes = _mm_setr_ps(x, std::nextafter(x, 0.0f), 1.5f * x, 1.25f * x);
        const __m128 logs = logExpLanes::scaledLog(lanes, 1.0f);
        const __m128 halves = logExpLanes::scaledLog(lanes, -0.5f);
        for (int k = 0; k < 4; ++k)
        {
            const double reference = std::log(static_cast<double>(lane(lanes, k)));
            ASSERT_NEAR(lane(logs, k), reference, 2.5e-7 + std::abs(reference) * 2.5e-7)
                << lane(lanes, k);
            // Halving a float of this size is exact, so a scale of -0.5 must give exactly -0.5
            // times the unscaled result.
            ASSERT_EQ(lane(halves, k), -0.5f * lane(logs, k)) << lane(lanes, k);
        }
    }
}

TEST(LogExpLanes, ExpFactorsArePowerAndFractionOfTheExponential)
{
    // These limits keep the power a normal float: it runs from 2^-126 at x = -87 to 2^127 near 88.
    for (double x = -87.0; x < 88.0; x += 0.00037)
    {
        const auto factors = logExpLanes::expFactors(_mm_set1_ps(static_cast<float>(x)));
        const float power = lane(factors.power, 2), fraction = lane(factors.fraction, 2);

        uint32_t bits;
        std::memcpy(&bits, &power, sizeof bits);
        ASSERT_EQ(bits & 0x807fffffu, 0u) << x; // a positive power of two
        // The bounds are the square roots of 1/2 and 2, so the exponent is rounded to nearest: x =
        // 1 gives power 2 and fraction 1.359.
        ASSERT_GE(fraction, 0.7071f) << x;
        ASSERT_LE(fraction, 1.4143f) << x;

        const double reference = std::exp(static_cast<double>(static_cast<float>(x)));
        // The product is formed in double and so adds no float rounding of its own. The allowed
        // relative error grows with |x|, to about 7.4e-6 at 87.
        ASSERT_NEAR(power * static_cast<double>(fraction) / reference, 1.0,
                    4.0e-7 + 8.0e-8 * std::abs(x))
            << x;
    }
}
} // namespace
