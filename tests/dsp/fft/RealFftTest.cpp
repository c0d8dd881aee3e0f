#include "dsp/fft/RealFft.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
/** The packed spectrum bins worth checking: all of them for small sizes, else the edges and a
    seeded sample (a full O(n^2) reference is too slow at 65536). */
std::vector<int> binsToCheck(int n)
{
    std::vector<int> bins;
    if (n <= 2048)
    {
        for (int k = 0; k <= n / 2; ++k)
            bins.push_back(k);
        return bins;
    }

    bins = {0, 1, 2, 3, n / 4, n / 2 - 1, n / 2};
    std::mt19937 random(7);
    for (int i = 0; i < 64; ++i)
        bins.push_back(1 + (int)(random() % (unsigned)(n / 2 - 1)));
    return bins;
}

/** Bin k of the packed layout by a direct sum in double precision: (sum x cos, sum x sin). */
std::pair<double, double> directBin(const std::vector<float>& x, int k)
{
    const size_t n = x.size();
    double re = 0.0, im = 0.0;
    for (size_t j = 0; j < n; ++j)
    {
        const double angle = 2.0 * M_PI * (double)((j * (size_t)k) % n) / (double)n;
        re += x[j] * std::cos(angle);
        im += x[j] * std::sin(angle);
    }
    return {re, im};
}

/** The largest difference between a packed spectrum and the direct DFT over the bins checked. */
double spectrumError(const std::vector<float>& spectrum, const std::vector<float>& x)
{
    const int n = (int)x.size();
    double error = 0.0;
    for (const int k : binsToCheck(n))
    {
        const auto [re, im] = directBin(x, k);
        if (k == 0)
            error = std::max(error, std::abs(spectrum[0] - re));
        else if (k == n / 2)
            error = std::max(error, std::abs(spectrum[1] - re));
        else
            error = std::max({error, std::abs(spectrum[2 * (size_t)k] - re),
                              std::abs(spectrum[2 * (size_t)k + 1] - im)});
    }
    return error;
}

double maxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double error = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        error = std::max(error, (double)std::abs(a[i] - b[i]));
    return error;
}

std::vector<float> randomSignal(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x((size_t)n);
    for (auto& v : x)
        v = uniform(random);
    return x;
}

/** Test signals: random, impulses at 0 and 3, DC, alternating (all energy in the Nyquist
    slot), and one period of a sine (all in a[3]). */
std::vector<std::vector<float>> testSignals(int n)
{
    std::vector<std::vector<float>> signals{randomSignal(n, 1)};
    std::vector<float> impulse((size_t)n, 0.0f), late((size_t)n, 0.0f);
    impulse[0] = 1.0f;
    late[3] = 1.0f;
    std::vector<float> dc((size_t)n, 0.5f), alternating((size_t)n), sine((size_t)n);
    for (int j = 0; j < n; ++j)
    {
        alternating[(size_t)j] = (j & 1) ? -1.0f : 1.0f;
        sine[(size_t)j] = (float)std::sin(2.0 * M_PI * j / n);
    }
    return {signals[0], impulse, late, dc, alternating, sine};
}

/** Float rounding grows with the spectrum's magnitude (about sqrt(n) for these signals, n for
    DC) and the number of passes. */
double tolerance(int n)
{
    return 2e-7 * n * std::log2((double)n) + 1e-6;
}

std::vector<float> staged(RealFft& fft, int direction, std::vector<float> data)
{
    for (int stage = 0; stage < fft.getNumStages(); ++stage)
        EXPECT_EQ(fft.stagedTransform(direction, data.data(), stage),
                  stage == fft.getNumStages() - 1 ? 1 : 0);
    return data;
}

class RealFftSizes : public testing::TestWithParam<int>
{
};

TEST_P(RealFftSizes, ImmediateAndStagedForwardMatchTheDirectTransform)
{
    const int n = GetParam();
    RealFft fft;
    ASSERT_TRUE(fft.init(n));

    for (const auto& x : testSignals(n))
    {
        auto immediate = x;
        fft.forward(immediate.data());
        EXPECT_LT(spectrumError(immediate, x), tolerance(n));
        EXPECT_LT(spectrumError(staged(fft, 1, x), x), tolerance(n));
    }
}

TEST_P(RealFftSizes, InverseUndoesForwardImmediateStagedAndMixed)
{
    const int n = GetParam();
    RealFft fft;
    ASSERT_TRUE(fft.init(n));
    const auto x = randomSignal(n, 2);
    const double closeEnough = 1e-6 * std::log2((double)n) + 1e-6;

    auto immediate = x;
    fft.forward(immediate.data());
    fft.inverse(immediate.data());
    EXPECT_LT(maxDifference(immediate, x), closeEnough);

    auto spectrum = staged(fft, 1, x);
    for (auto& v : spectrum)
        v *= fft.getStagedScale();
    EXPECT_LT(maxDifference(staged(fft, -1, spectrum), x), closeEnough);

    // The two paths share one layout: an immediate spectrum through the staged inverse.
    auto mixed = x;
    fft.forward(mixed.data());
    for (auto& v : mixed)
        v *= fft.getStagedScale();
    EXPECT_LT(maxDifference(staged(fft, -1, mixed), x), closeEnough);
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, RealFftSizes,
                         testing::Values(4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192,
                                         16384, 32768, 65536));

TEST(RealFft, StageCountsByLength)
{
    const std::pair<int, int> expected[] = {{4, 1},     {8, 1},    {16, 2},   {64, 3},
                                            {2048, 5},  {4096, 6}, {8192, 6}, {16384, 7},
                                            {32768, 7}, {65536, 8}};
    for (const auto& [n, stages] : expected)
    {
        EXPECT_EQ(RealFft::numStagesForSize(n), stages) << n;
        RealFft fft;
        ASSERT_TRUE(fft.init(n));
        EXPECT_EQ(fft.getNumStages(), stages) << n;
    }
}

TEST(RealFft, RefusesSizesThatAreNotPowersOfTwoInRange)
{
    for (const int n : {-8, 0, 1, 2, 3, 6, 100, 3000, RealFft::maxSize * 2})
    {
        RealFft fft;
        EXPECT_FALSE(fft.init(n)) << n;
        EXPECT_EQ(fft.getSize(), 0);
    }
}

TEST(RealFft, WorksOnDataOfAnyAlignmentWithoutAllocating)
{
    constexpr int n = 256;
    RealFft fft;
    ASSERT_TRUE(fft.init(n));
    const auto x = randomSignal(n, 3);

    auto aligned = x;
    std::vector<float> shifted((size_t)n + 1);
    std::copy(x.begin(), x.end(), shifted.begin() + 1);

    {
        zeltest::ScopedAllocationCounter allocations;
        fft.forward(aligned.data());
        fft.forward(shifted.data() + 1);
        EXPECT_EQ(allocations.getCount(), 0);
    }
    EXPECT_TRUE(std::equal(aligned.begin(), aligned.end(), shifted.begin() + 1));

    fft.inverse(shifted.data() + 1);
    EXPECT_LT(maxDifference(std::vector<float>(shifted.begin() + 1, shifted.end()), x), 1e-5);
}
} // namespace
