#include "dsp/convolution/FrequencyDelayLine.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

namespace
{
using Spectrum = std::vector<float>;
using Instructions = FrequencyDelayLine::Instructions;

constexpr int numBins = 40; // five blocks: pairs of blocks and a single one
constexpr int numPartitions = 3;

Spectrum randomSpectrum(std::mt19937& random)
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

class FrequencyDelayLineInstructions : public testing::TestWithParam<Instructions>
{
};

/** Several periods (the ring wraps), each run in place over uneven runs of blocks, against the
    sum over partitions bin by bin; after clearHistory only the newest input counts. */
TEST_P(FrequencyDelayLineInstructions, SumsThePastInputsTimesThePartitions)
{
    std::mt19937 random(5);
    std::vector<Spectrum> partitions, inputs;
    FrequencyDelayLine line;
    ASSERT_TRUE(line.configure(numBins, numPartitions, GetParam()));
    ASSERT_EQ(line.getNumBlocks(), numBins / FrequencyDelayLine::binsPerBlock);
    for (int j = 0; j < numPartitions; ++j)
    {
        partitions.push_back(randomSpectrum(random));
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
        inputs.push_back(randomSpectrum(random));
        Spectrum io = inputs.back();
        line.advance();
        line.multiplyBlocks(io.data(), io.data(), 0, 3);
        line.multiplyBlocks(io.data(), io.data(), 3, 1);
        line.multiplyBlocks(io.data(), io.data(), 4, 1);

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

INSTANTIATE_TEST_SUITE_P(Paths, FrequencyDelayLineInstructions,
                         testing::Values(Instructions::fastest, Instructions::sse));

TEST(FrequencyDelayLine, RefusesSizesItCannotHold)
{
    FrequencyDelayLine line;
    EXPECT_FALSE(line.configure(12, 2));
    EXPECT_FALSE(line.configure(0, 2));
    EXPECT_FALSE(line.configure(16, 0));
    EXPECT_TRUE(line.configure(16, 1));
}
} // namespace
