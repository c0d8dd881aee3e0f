#include "dsp/convolution/SpectrumMultiply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
/** Every vector width's loop and its tail: ranges of odd and even lengths from bin 0 (with the
    real DC and Nyquist pair) and from inner bins, against the complex product bin by bin. */
TEST(SpectrumMultiply, AccumulatesTheComplexProductOverTheGivenBins)
{
    constexpr int numBins = 64;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(2 * numBins), h(2 * numBins), start(2 * numBins);
    for (auto* v : {&x, &h, &start})
        for (auto& s : *v)
            s = uniform(random);

    struct Range
    {
        int first, count;
    };
    for (const Range r : {Range{0, 64}, Range{0, 7}, Range{0, 1}, Range{5, 11}, Range{3, 4},
                          Range{17, 47}, Range{60, 3}})
    {
        auto acc = start;
        multiplyAccumulateBins(acc.data(), x.data(), h.data(), r.first, r.count);

        for (int k = 0; k < numBins; ++k)
        {
            double re = start[2 * k], im = start[2 * k + 1];
            if (k == 0 && r.first == 0)
            {
                re += (double)x[0] * h[0];
                im += (double)x[1] * h[1];
            }
            else if (k >= r.first && k < r.first + r.count)
            {
                re += (double)x[2 * k] * h[2 * k] - (double)x[2 * k + 1] * h[2 * k + 1];
                im += (double)x[2 * k + 1] * h[2 * k] + (double)x[2 * k] * h[2 * k + 1];
            }
            EXPECT_NEAR(acc[2 * k], re, 1e-6) << r.first << " " << r.count << " bin " << k;
            EXPECT_NEAR(acc[2 * k + 1], im, 1e-6) << r.first << " " << r.count << " bin " << k;
        }
    }
}
} // namespace
