/*
 * Loads responses into a PartitionedConvolver, feeds it signals one block at a time and compares
 * the output with a plain double-precision sum or with the response itself. Further tests fix how
 * a response is split into segments, how other sample rates are handled, and that a refused load
 * leaves silence. A load must come before process(), and process() itself may not allocate. The
 * convolver keeps its history between blocks, so each case uses a new one or clears its state.
 */
#include "dsp/convolution/PartitionedConvolver.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;

std::vector<float> noise(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (auto& v : x)
        v = uniform(random);
    return x;
}

/** Runs x (a whole number of blocks) through the convolver block by block into y. */
void convolveInto(std::vector<float>& y, PartitionedConvolver& convolver,
                  const std::vector<float>& x)
{
    SampleBlock in, out;
    // Only whole blocks are run; samples left over at the end of x would leave their part of y
    // untouched. y must be at least as long as x.
    for (size_t start = 0; start + blockSize <= x.size(); start += blockSize)
    {
        std::copy(x.begin() + (long)start, x.begin() + (long)start + blockSize, in.data);
        convolver.process(out, in);
        std::copy(out.data, out.data + blockSize, y.begin() + (long)start);
    }
}

// The output is as long as x, so a caller who wants the whole tail has to append silence to the
// input. The allocation test calls convolveInto directly because this function allocates its
// result.
std::vector<float> convolve(PartitionedConvolver& convolver, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    convolveInto(y, convolver, x);
    return y;
}

/** The first n samples of x * h, in double precision. */
std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h,
                                      size_t n)
{
    std::vector<double> y(n, 0.0);
    for (size_t i = 0; i < std::min(n, x.size()); ++i)
        if (x[i] != 0.0f)
            for (size_t j = 0; j < h.size() && i + j < n; ++j)
                y[i + j] += (double)x[i] * h[j];
    return y;
}

double maxError(const std::vector<float>& actual, const std::vector<double>& expected)
{
    double error = 0.0;
    // The expected length decides how much is compared, so actual must not be shorter.
    for (size_t i = 0; i < expected.size(); ++i)
        error = std::max(error, std::abs(actual[i] - expected[i]));
    return error;
}

std::vector<float> impulse(size_t n, size_t at = 0)
{
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

size_t roundUpToBlocks(size_t n)
{
    // Integer division drops the remainder: with blocks of 32, 33 samples become 64 and 32 stay
    // 32.
    return (n + blockSize - 1) / blockSize * blockSize;
}

TEST(PartitionedConvolver, PlansSegmentsByLength)
{
    struct Case
    {
        int length;
        std::vector<int> partitionSizes;
        std::vector<int> starts;
        std::vector<int> partitions;
    };
    // Each segment starts where the one before it ends: 16 partitions of 32 reach 512, and 30 more
    // of 256 reach 8192. After the first, a start is twice the partition size, which matches a
    // delay of two partitions and so adds no latency. The last segment is rounded up to whole
    // partitions: for length 1000, 256 + 6 * 128 = 1024.
    const Case cases[] = {
        {20, {32}, {0}, {1}},
        {256, {32}, {0}, {8}},
        {1000, {32, 128}, {0, 256}, {8, 6}},
        {1537, {32, 256}, {0, 512}, {16, 5}},
        {100000, {32, 256, 4096}, {0, 512, 8192}, {16, 30, 23}},
        {196608, {32, 256, 4096}, {0, 512, 8192}, {16, 30, 46}},
        {321087, {32, 256, 2048, 16384}, {0, 512, 4096, 32768}, {16, 14, 14, 18}},
        {400000, {32, 256, 4096, 32768}, {0, 512, 8192, 65536}, {16, 30, 14, 11}},
    };

    for (const auto& c : cases)
    {
        PartitionedConvolver convolver;
        const auto response = noise((size_t)c.length, 1);
        ASSERT_TRUE(convolver.load(response.data(), c.length, 44100.0f, 44100.0f)) << c.length;
        const auto& set = convolver.getSegments();
        // An assertion, because the loop below indexes the expected lists by segment number.
        ASSERT_EQ(set.getNumSegments(), (int)c.partitionSizes.size()) << c.length;
        for (int k = 0; k < set.getNumSegments(); ++k)
        {
            EXPECT_EQ(set.getSegment(k).getPartitionSize(), c.partitionSizes[(size_t)k]);
            EXPECT_EQ(set.getStart(k), c.starts[(size_t)k]);
            EXPECT_EQ(set.getSegment(k).getNumPartitions(), c.partitions[(size_t)k]);
        }
    }
}

/** Response lengths around the edges of partitions, segments and plans. */
class ConvolverLengths : public testing::TestWithParam<int>
{
};

TEST_P(ConvolverLengths, ImpulseReproducesTheResponseWithoutLatency)
{
    const int length = GetParam();
    const auto response = noise((size_t)length, 2);
    PartitionedConvolver convolver;
    ASSERT_TRUE(convolver.load(response.data(), length, 44100.0f, 44100.0f));

    // The extra 4096 samples show that the output returns to zero once the response is over.
    const auto y = convolve(convolver, impulse(roundUpToBlocks((size_t)length) + 4096));
    double error = 0.0;
    for (size_t i = 0; i < y.size(); ++i)
        error = std::max(error, std::abs(y[i] - (i < response.size() ? response[i] : 0.0)));
    EXPECT_LT(error, 2e-6);
}

TEST_P(ConvolverLengths, NoiseMatchesDirectConvolution)
{
    const int length = GetParam();
    const auto response = noise((size_t)length, 3);
    PartitionedConvolver convolver;
    ASSERT_TRUE(convolver.load(response.data(), length, 44100.0f, 44100.0f));

    // Sparse enough for the direct sum, dense enough to exercise every partition and slot.
    auto x = noise(roundUpToBlocks((size_t)length) * 2 + 8192, 4);
    // One sample in 61 is kept. As 61 is odd, the kept samples move through all positions of a
    // power-of-two block instead of hitting the same ones.
    for (size_t i = 0; i < x.size(); ++i)
        if (i % 61 != 0)
            x[i] = 0.0f;

    const auto y = convolve(convolver, x);
    // The tolerance grows with the square root of the length, as independent rounding errors add
    // up: 1e-5 for one sample, about 0.003 for 100000.
    EXPECT_LT(maxError(y, directConvolution(x, response, y.size())), 1e-5 * std::sqrt(length));
}

INSTANTIATE_TEST_SUITE_P(PartitionEdges, ConvolverLengths,
                         testing::Values(1, 31, 32, 33, 255, 256, 257, 1000, 1536, 1537, 4095, 4097,
                                         12289, 24577, 100000));

TEST(PartitionedConvolver, HalfRateAboveFortyEightKilohertz)
{
    constexpr int length = 3000;
    const auto response = noise(length, 5);

    PartitionedConvolver convolver;
    ASSERT_TRUE(convolver.load(response.data(), length, 96000.0f, 48000.0f));
    EXPECT_EQ(convolver.getFactor(), 2);
    // The first partition is halved as well, because the convolution runs on half as many samples
    // per block.
    EXPECT_EQ(convolver.getSegments().getSegment(0).getPartitionSize(), 16);
    EXPECT_EQ(convolver.getResponseLength(), length); // 48 kHz: not resampled

    // A sine well inside the half-rate band comes out as through the response at 48 kHz: the
    // rate changers only add a short delay and a little ripple.
    std::vector<float> x(48000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float)std::sin(2.0 * M_PI * 1000.0 / 96000.0 * (double)i);
    const auto y = convolve(convolver, x);

    std::vector<float> half(x.size() / 2);
    // Taking every second sample needs no filter here, since 1 kHz lies far below the 24 kHz limit
    // of the half rate.
    for (size_t i = 0; i < half.size(); ++i)
        half[i] = x[2 * i];
    const auto reference = directConvolution(half, response, half.size());

    // Peaks are compared, not samples, because the delay of the rate changers shifts the output.
    // Both searches start after 0.25 s (24000 samples at 96 kHz, 12000 at 48 kHz), well past the
    // 3000 samples in which the response fills up.
    double peakY = 0.0, peakReference = 0.0;
    for (size_t i = 24000; i < y.size(); ++i)
        peakY = std::max(peakY, (double)std::abs(y[i]));
    for (size_t i = 12000; i < reference.size(); ++i)
        peakReference = std::max(peakReference, std::abs(reference[i]));
    EXPECT_NEAR(peakY / peakReference, 1.0, 0.02);
}

TEST(PartitionedConvolver, ResamplesAResponseFromAnotherRate)
{
    constexpr int length = 44100;
    std::vector<float> response(length, 0.0f);
    response[0] = 1.0f;
    response[22050] = 0.5f; // 0.5 s later

    PartitionedConvolver convolver;
    ASSERT_TRUE(convolver.load(response.data(), length, 48000.0f, 44100.0f));
    // 44100 samples at 44100 Hz last one second, so the length becomes 48000.
    EXPECT_EQ(convolver.getResponseLength(), (int)(length * 48000.0 / 44100.0));

    const auto y = convolve(convolver, impulse(48000));
    // The search skips the first 1000 samples, where the larger direct impulse would win. The echo
    // at 22050 / 44100 = 0.5 s belongs at sample 24000.
    const auto echo = std::max_element(y.begin() + 1000, y.end()) - y.begin();
    EXPECT_NEAR((double)echo, 24000.0, 1.0);
}

TEST(PartitionedConvolver, RefusesBadResponsesAndStaysSilent)
{
    std::vector<float> good(100, 0.5f), invalid(100, 0.5f);
    // A single NaN in the middle is enough to refuse the whole response.
    invalid[50] = std::nanf("");

    struct Case
    {
        const float* response;
        int length;
        float engineRate, responseRate;
    };
    // In the last case the length itself is allowed, but going from 8000 to 44100 Hz would make it
    // about 5.5 times as long.
    const Case cases[] = {
        {nullptr, 100, 44100.0f, 44100.0f},
        {good.data(), 0, 44100.0f, 44100.0f},
        {good.data(), -5, 44100.0f, 44100.0f},
        {invalid.data(), 100, 44100.0f, 44100.0f},
        {good.data(), 100, 0.0f, 44100.0f},
        {good.data(), 100, 44100.0f, std::nanf("")},
        {good.data(), 100, 1.0e7f, 44100.0f},
        // Too long, before or after resampling: refused before a sample is read.
        {good.data(), PartitionedConvolver::maxResponseLength + 1, 44100.0f, 44100.0f},
        {good.data(), PartitionedConvolver::maxResponseLength, 44100.0f, 8000.0f},
    };

    for (const auto& c : cases)
    {
        PartitionedConvolver convolver;
        // A working response is loaded first, so silence afterwards proves that the failed load
        // removed it instead of leaving it in place.
        ASSERT_TRUE(convolver.load(good.data(), 100, 44100.0f, 44100.0f));
        EXPECT_TRUE(convolver.load(c.response, c.length, c.engineRate, c.responseRate).failed());

        SampleBlock in, out;
        std::fill(in.data, in.data + blockSize, 1.0f);
        convolver.process(out, in);
        EXPECT_EQ(*std::max_element(out.data, out.data + blockSize), 0.0f);
    }
}

TEST(PartitionedConvolver, ProcessesWithoutAllocatingAndClearsItsState)
{
    constexpr int length = 20000;
    const auto response = noise(length, 6);
    PartitionedConvolver convolver;
    ASSERT_TRUE(convolver.load(response.data(), length, 44100.0f, 44100.0f));

    const auto x = noise(8192, 7);
    // Allocated before the counter starts, so that only the convolver's own work is counted.
    std::vector<float> first(x.size());
    {
        zeltest::ScopedAllocationCounter allocations;
        convolveInto(first, convolver, x);
        EXPECT_EQ(allocations.getCount(), 0);
    }

    convolver.clearState();
    // Exact equality is meant: the same input after clearing must repeat every bit. The response
    // is longer than the 8192 input samples, so any history left from the first run would be heard
    // in the second.
    EXPECT_EQ(convolve(convolver, x), first);
}
} // namespace
