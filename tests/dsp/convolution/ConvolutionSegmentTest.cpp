#include "dsp/convolution/ConvolutionSegment.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
constexpr int baseBlock = 32;

TEST(ConvolutionSegment, RefusesSizesItCannotRunOrSchedule)
{
    struct Case
    {
        int partitionSize, coveredLength, block;
        bool accepted;
    };
    const Case cases[] = {
        {32, 1, 32, true},
        {256, 5000, 32, true},
        {2048, 52 * 2048, 32, true},  // every free step of the period busy
        {2048, 53 * 2048, 32, false}, // more partitions than free steps
        {96, 1000, 32, false},        // not a power of two
        {16, 1000, 32, false},        // smaller than the base block
        {256, 0, 32, false},
        {256, -1, 32, false},
        {256, 1000, 0, false},
    };

    for (const auto& c : cases)
    {
        ConvolutionSegment segment;
        EXPECT_EQ(segment.configure(c.partitionSize, c.coveredLength, c.block), c.accepted)
            << c.partitionSize << " " << c.coveredLength << " " << c.block;
    }
}

/** A segment delivers its part of the response 2N samples after the input, also when its
    schedule is full: impulse in, response[j] out at 2N + j. */
TEST(ConvolutionSegment, FullyScheduledStagedSegmentDelaysByTwoPartitions)
{
    constexpr int n = 2048, partitions = 52;
    ConvolutionSegment segment;
    ASSERT_TRUE(segment.configure(n, partitions * n, baseBlock));

    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> response((size_t)(partitions * n));
    for (auto& x : response)
        x = uniform(random);
    segment.loadResponse(response.data(), (int)response.size());

    const int total = (partitions + 3) * n;
    std::vector<float> y((size_t)total);
    float in[baseBlock] = {1.0f};
    for (int start = 0; start < total; start += baseBlock)
    {
        segment.process(y.data() + start, in);
        in[0] = 0.0f;
    }

    double error = 0.0;
    for (int i = 0; i < total; ++i)
    {
        const int j = i - 2 * n;
        const float expected = j >= 0 && j < (int)response.size() ? response[(size_t)j] : 0.0f;
        error = std::max(error, (double)std::abs(y[(size_t)i] - expected));
    }
    EXPECT_LT(error, 2e-6);
}
} // namespace
