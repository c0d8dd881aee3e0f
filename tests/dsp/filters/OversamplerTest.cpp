/*
 * Checks the oversampler's state and latency around a non-linear part. A helper cuts a long signal
 * into blocks and hands each to a callback, which upsamples and decimates, delays or bypasses it.
 * The oversampled path must peak at the stated latency and stay flat, and the delay and bypass
 * paths must lag by the same number of samples, so that they line up with it. The factor, 2 or 4,
 * is chosen before the first block, and the state carries over between blocks.
 */
#include "dsp/filters/Oversampler.h"

#include "dsp/support/ToneAmplitude.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr double baseRate = 44100.0;

/** Runs x block by block through process (in place on a block). */
std::vector<float> run(const std::vector<float>& x,
                       const std::function<void(SampleBlock&)>& process)
{
    // Zero-filled, and only whole blocks are run: a remainder shorter than a block is skipped and
    // stays 0 in the result.
    std::vector<float> y(x.size());
    SampleBlock block;
    for (size_t start = 0; start + blockSize <= x.size(); start += blockSize)
    {
        std::copy(x.begin() + (long)start, x.begin() + (long)start + blockSize, block.data);
        process(block);
        std::copy(block.data, block.data + blockSize, y.begin() + (long)start);
    }
    return y;
}

/** Upsamples by the oversampler's factor with the half-band filters and decimates back, as an
    oversampling model does around its non-linear part. */
void roundTrip(Oversampler& os, SampleBlock& block)
{
    // The block grows from blockSize to twice and, at factor 4, to four times its size; the
    // decimator then brings it back in one call. At factor 2 fourTimes and the second stage's
    // state are not touched.
    float twice[2 * blockSize], fourTimes[4 * blockSize];
    halfbandUpsample2x(os.stage1State, twice, block.data, blockSize);

    if (os.factor == 4)
    {
        halfbandUpsample2xStage2(os.stage2State, fourTimes, twice, 2 * blockSize);
        os.decimator.decimate4x(block.data, fourTimes);
    }
    else
    {
        os.decimator.decimate2x(block.data, twice);
    }
}

std::vector<float> impulse(size_t n)
{
    // Needs n of at least 1, as the first sample is written without a check.
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f;
    return x;
}

std::vector<float> ramp(size_t n)
{
    // Starts at 1, so no input sample is 0 and no two are alike: a 0 in the output can only be
    // delay fill, and a shift by one sample is noticed.
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float)(i + 1);
    return x;
}

class OversamplerFactorTest : public testing::TestWithParam<int>
{
protected:
    Oversampler makeOversampler() const
    {
        Oversampler os;
        // The factor is chosen first; reset leaves it alone, as the last test checks.
        os.factor = GetParam();
        os.reset();
        return os;
    }

    // In samples at the base rate, not the oversampled one.
    int expectedLatency() const { return GetParam() == 4 ? 4 : 3; }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Factors, OversamplerFactorTest, testing::Values(2, 4));

TEST_P(OversamplerFactorTest, OversampledPathPeaksAtTheStatedLatency)
{
    Oversampler os = makeOversampler();
    EXPECT_EQ(os.latencySamples(), expectedLatency());

    const auto response = run(impulse(8 * blockSize), [&](SampleBlock& b) { roundTrip(os, b); });

    const auto peak = std::max_element(response.begin(), response.end());
    // The impulse sits at index 0, so the index of the largest output is the delay itself.
    EXPECT_EQ(peak - response.begin(), expectedLatency());
}

TEST_P(OversamplerFactorTest, OversampledPathIsFlatAcrossTheBand)
{
    for (const double f : {100.0, 1000.0, 10000.0, 18000.0})
    {
        // A new oversampler for each tone, so the tail of the one before does not leak into the
        // measurement.
        Oversampler os = makeOversampler();
        const auto out = run(dsptest::sineWave(f, baseRate, 400 * blockSize),
                             [&](SampleBlock& b) { roundTrip(os, b); });
        // 1.0e-3 around unity allows less than 0.01 dB of ripple.
        EXPECT_NEAR(dsptest::toneAmplitude(out, f, baseRate, 2000), 1.0, 1.0e-3) << f;
    }
}

TEST_P(OversamplerFactorTest, DelayBlockDelaysByTheLatency)
{
    Oversampler os = makeOversampler();
    const auto in = ramp(4 * blockSize);

    const auto out = run(in, [&](SampleBlock& b) { os.delayBlock(b); });

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto d = (size_t)expectedLatency();
        // With a delay of 3 the ramp comes out as 0, 0, 0, 1, 2 and so on. The test n < d comes
        // first because n - d is unsigned and would wrap around.
        EXPECT_EQ(out[n], n < d ? 0.0f : in[n - d]) << n;
    }
}

TEST_P(OversamplerFactorTest, BypassGivesTheSameDelayAndStartsOversamplingClean)
{
    Oversampler os = makeOversampler();
    const auto in = ramp(4 * blockSize);
    // Fills the states with stale values that bypassing has to clear. None may reach the output
    // either: its first samples are expected to be 0 although the delay ring holds ones.
    std::fill(std::begin(os.stage1State), std::end(os.stage1State), 1.0f);
    std::fill(std::begin(os.stage2State), std::end(os.stage2State), 1.0f);
    std::fill(std::begin(os.decimator.stage2), std::end(os.decimator.stage2), 1.0f);
    std::fill(std::begin(os.delayRing), std::end(os.delayRing), 1.0f);

    // Out of place and in place give the same.
    std::vector<float> outOfPlace(in.size());
    SampleBlock source, target;
    for (size_t start = 0; start < in.size(); start += blockSize)
    {
        std::copy(in.begin() + (long)start, in.begin() + (long)start + blockSize, source.data);
        os.bypassBlock(target, source);
        std::copy(target.data, target.data + blockSize, outOfPlace.begin() + (long)start);
    }
    // This one starts clean, so equal outputs also show that the stale values above had no
    // influence.
    Oversampler inPlaceOs = makeOversampler();
    const auto inPlace = run(in, [&](SampleBlock& b) { inPlaceOs.bypassBlock(b, b); });

    const auto d = (size_t)expectedLatency();
    for (size_t n = 0; n < in.size(); ++n)
    {
        EXPECT_EQ(outOfPlace[n], n < d ? 0.0f : in[n - d]) << n;
        EXPECT_EQ(inPlace[n], outOfPlace[n]) << n;
    }

    // Cleared states mean that oversampling, when switched on again, does not replay sound from
    // before the bypass.
    for (const float s : os.stage1State)
        EXPECT_EQ(s, 0.0f);
    for (const float s : os.stage2State)
        EXPECT_EQ(s, 0.0f);
    for (const float s : os.decimator.stage2)
        EXPECT_EQ(s, 0.0f);
    for (const float s : os.delayRing)
        EXPECT_EQ(s, 0.0f);
    // The oldest input still waiting, which is the next sample to come out: after N inputs the
    // output at index N is in[N - d].
    EXPECT_EQ(os.bypassHistory[0], in[in.size() - d]);
}

TEST(OversamplerTest, ResetZeroesEveryState)
{
    Oversampler os;
    os.factor = 4;
    // Each call feeds different members: the cubic upsampler history, the round trip the half-band
    // and decimator states, the last two the delay ring and the bypass history.
    const auto out = run(ramp(64),
                         [&](SampleBlock& b)
                         {
                             float fourTimes[4 * blockSize];
                             upsample4xCubic(os.history, fourTimes, b.data);
                             roundTrip(os, b);
                             os.delayBlock(b);
                             os.bypassBlock(b, b);
                         });
    // Makes sure a signal really went through; otherwise the zeros checked below would prove
    // nothing.
    ASSERT_NE(out.back(), 0.0f);

    os.reset();

    const auto isZero = [](float s) { return s == 0.0f; };
    EXPECT_TRUE(std::all_of(std::begin(os.history), std::end(os.history), isZero));
    EXPECT_TRUE(std::all_of(std::begin(os.stage1State), std::end(os.stage1State), isZero));
    EXPECT_TRUE(std::all_of(std::begin(os.stage2State), std::end(os.stage2State), isZero));
    EXPECT_TRUE(
        std::all_of(std::begin(os.decimator.stage1), std::end(os.decimator.stage1), isZero));
    EXPECT_TRUE(
        std::all_of(std::begin(os.decimator.stage2), std::end(os.decimator.stage2), isZero));
    EXPECT_TRUE(std::all_of(std::begin(os.delayRing), std::end(os.delayRing), isZero));
    EXPECT_TRUE(std::all_of(std::begin(os.bypassHistory), std::end(os.bypassHistory), isZero));
    // The factor is a setting, not state, so it has to survive the reset.
    EXPECT_EQ(os.factor, 4);
}
