/*
 * Pins the generator's first value from its default state, then checks the range, spread and mean
 * of a long run from a fixed seed.
 */
#include "dsp/modulation/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(RandomGenerator, FirstSampleFromStateOneFollowsTheRecurrence)
{
    // The sum 1103527590 masked to 30 bits leaves 29785766, which scales to about -0.9445.
    RandomGenerator generator;
    // ((1103515245 + 12345) AND 0x3fffffff) x 2^-29 - 1
    EXPECT_EQ(generator.nextSample(), 29785766.0f / 536870912.0f - 1.0f);
    EXPECT_NEAR(RandomGenerator().nextSample(), -0.9445f, 1.0e-4f);
}

TEST(RandomGenerator, SamplesLieInTheHalfOpenUnitRangeAndCoverIt)
{
    RandomGenerator generator(12345);
    float lowest = 1.0f, highest = -1.0f;
    double sum = 0.0;
    constexpr int count = 100000;

    for (int i = 0; i < count; ++i)
    {
        const auto sample = generator.nextSample();
        ASSERT_GE(sample, -1.0f);
        ASSERT_LT(sample, 1.0f);
        lowest = std::min(lowest, sample);
        highest = std::max(highest, sample);
        sum += sample;
    }

    EXPECT_LT(lowest, -0.999f);
    EXPECT_GT(highest, 0.999f);
    // For uniform samples the mean's standard error is about 0.0018, well inside 0.01.
    EXPECT_NEAR(sum / count, 0.0, 0.01);
}
