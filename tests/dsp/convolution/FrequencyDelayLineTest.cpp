#include "dsp/convolution/FrequencyDelayLine.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

namespace
{
using Spectrum = std::vector<float>;
using Instructions = FrequencyDelayLine::Instructions;

Spectrum randomSpectrum(std::mt19937& random, int numBins)
{
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    Spectrum s(2 * numBins);
    for (auto& v : s)
        v = uniform(random);
    return s;
}

/** Bin k of sum over j of inputs[t - j] x partitions[j], in double precision; bin 0 as the
    real DC and Nyquist pair. */
std::complex<double> expectedBin(const std::vector<Spectrum>& inputs, size_t t,
                                 const std::vector<Spectrum>& partitions, int k)
{
    std::complex<double> sum;
    for (size_t j = 0; j < partitions.size() && j <= t; ++j)
    {
        const Spectrum& x = inputs[t - j];
        const Spectrum& h = partitions[j];
        if (k == 0)
            sum += std::complex<double>((double)x[0] * h[0], (double)x[1] * h[1]);
        else
            sum += std::complex<double>(x[2 * k], x[2 * k + 1]) *
                   std::complex<double>(h[2 * k], h[2 * k + 1]);
    }
    return sum;
}

struct LineCase
{
    Instructions instructions;
    int numBins, numPartitions;
};

class FrequencyDelayLineCases : public testing::TestWithParam<LineCase>
{
};

/** Several periods (the ring wraps), each run in place over three uneven runs of blocks,
    against the sum over partitions bin by bin; after clearHistory only the newest input
    counts. */
TEST_P(FrequencyDelayLineCases, SumsThePastInputsTimesThePartitions)
{
    const auto [instructions, numBins, numPartitions] = GetParam();
    std::mt19937 random(5);
    std::vector<Spectrum> partitions, inputs;
    FrequencyDelayLine line;
    ASSERT_TRUE(line.configure(numBins, numPartitions, instructions));
    const int numBlocks = line.getNumBlocks();
    ASSERT_EQ(numBlocks, numBins / FrequencyDelayLine::binsPerBlock);
    const int runEnds[] = {numBlocks / 2 + 1, numBlocks - 1, numBlocks};
    for (int j = 0; j < numPartitions; ++j)
    {
        partitions.push_back(randomSpectrum(random, numBins));
        line.setPartition(j, partitions.back().data());
    }

    constexpr int clearedBefore = 5;
    for (size_t t = 0; t < 7; ++t)
    {
        if (t == clearedBefore)
        {
            line.clearHistory();
            inputs.clear();
        }
        inputs.push_back(randomSpectrum(random, numBins));
        Spectrum io = inputs.back();
        line.advance();
        for (int run = 0, first = 0; run < 3; first = runEnds[run++])
            line.multiplyBlocks(io.data(), io.data(), first, runEnds[run] - first);

        for (int k = 0; k < numBins; ++k)
        {
            const auto expected = expectedBin(inputs, inputs.size() - 1, partitions, k);
            EXPECT_NEAR(io[(size_t)(2 * k)], expected.real(), 1e-5)
                << "period " << t << " bin " << k;
            EXPECT_NEAR(io[(size_t)(2 * k + 1)], expected.imag(), 1e-5)
                << "period " << t << " bin " << k;
        }
    }
}

// Five blocks give pairs of blocks and a single one; the large line is prefetched as streamed.
INSTANTIATE_TEST_SUITE_P(Paths, FrequencyDelayLineCases,
                         testing::Values(LineCase{Instructions::fastest, 40, 3},
                                         LineCase{Instructions::sse, 40, 3},
                                         LineCase{Instructions::fastest, 32768, 9},
                                         LineCase{Instructions::sse, 32768, 9}));

TEST(FrequencyDelayLine, RefusesSizesItCannotHold)
{
    FrequencyDelayLine line;
    EXPECT_FALSE(line.configure(12, 2));
    EXPECT_FALSE(line.configure(0, 2));
    EXPECT_FALSE(line.configure(16, 0));
    EXPECT_TRUE(line.configure(16, 1));
}
} // namespace
