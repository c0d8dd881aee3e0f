/*
 * Checks the wrapper that runs a processing core on a block at 1, 2 or 4 times the sample rate.
 * The helper runSlices cuts a signal into blocks, passes them through OversampledSlices::process
 * and counts how often the core is called. The tests use a copying core to measure latency and
 * level, and a clipping core to measure aliasing. The matching delay for a dry signal is checked
 * separately.
 */
#include "dsp/core/BlockOps.h"
#include "dsp/models/common/OversampledSlices.h"
#include "tests/dsp/support/SignalMeasures.h"
#include "tests/dsp/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace dsptest;
constexpr int blockSize = SampleBlock::numSamples;
constexpr double rate = 44100.0;

/** Runs one channel through slices at factor with core applied to every slice; counts the
    core's calls. */
template <typename Core>
signals::Signal runSlices(OversampledSlices& slices, const signals::Signal& x, Core&& core,
                          int& calls)
{
    signals::Signal y(x.size());
    SampleBlock in[1], out[1];
    // Only whole blocks are processed. The test lengths must be multiples of the block size, or
    // the tail of y would stay unprocessed.
    for (size_t offset = 0; offset + blockSize <= x.size(); offset += blockSize)
    {
        blockCopyFromArray(in[0], x.data() + offset);
        slices.process(out, in, 1, 0,
                       [&](SampleBlock* o, const SampleBlock* i)
                       {
                           ++calls;
                           core(o, i);
                       });
        std::copy(out[0].data, out[0].data + blockSize, y.data() + offset);
    }
    return y;
}

void copyCore(SampleBlock* o, const SampleBlock* i)
{
    blockCopy(o[0], i[0]);
}
} // namespace

TEST(OversampledSlices, PassesAToneAtEachFactorWithItsLatencyAndLevel)
{
    for (const int factor : {1, 2, 4})
    {
        SCOPED_TRACE(factor);
        OversampledSlices slices;
        slices.setFactor(factor);
        const auto x = signals::sine(8192, 1000.0, rate, 0.5f);
        int calls = 0;
        const auto y = runSlices(slices, x, copyCore, calls);

        // The core sees block-sized slices, so factor 4 means four calls for every input block.
        EXPECT_EQ(calls, factor * 8192 / blockSize);
        // A 1 kHz tone repeats every 44.1 samples, far more than the latencies of up to 4, so the
        // measured lag is unambiguous.
        EXPECT_EQ(measures::lagSamples(x, y, 16), slices.latencySamples());
        EXPECT_NEAR(measures::goertzelAmplitude(y, 1000.0, rate, 1024), 0.5, 0.005);
    }
}

TEST(OversampledSlices, LatencyFollowsTheFactorAndTheDryDelayMatchesIt)
{
    OversampledSlices slices;
    // Factor 3 is not supported and reports the latency of factor 1, which is 0.
    for (const auto& [factor, latency] : {std::pair{1, 0}, {2, 3}, {4, 4}, {3, 0}})
    {
        slices.setFactor(factor);
        EXPECT_EQ(slices.latencySamples(), latency);
        EXPECT_EQ(OversampledSlices::latencyForFactor(factor), latency);
    }

    slices.setFactor(4);
    // Clearing the delay first ensures that the start of the block holds zeros and not older
    // samples.
    slices.reset();
    SampleBlock block;
    blockFill(block, 0);
    block.data[0] = 1.0f;
    slices.delayWhenOversampling(0, block);
    EXPECT_EQ(block.data[4], 1.0f);
    EXPECT_EQ(block.data[0], 0.0f);
}

TEST(OversampledSlices, OversamplingLowersTheAliasOfAClippedHighTone)
{
    // A hard clip of a 15 kHz tone folds its third harmonic (45 kHz) to 0.9 kHz at the block
    // rate; at 4x it lies below the oversampled Nyquist frequency and is filtered away.
    const auto clip = [](SampleBlock* o, const SampleBlock* i)
    {
        for (int n = 0; n < blockSize; ++n)
            o[0].data[n] = std::clamp(i[0].data[n], -0.3f, 0.3f);
    };
    const auto x = signals::sine(16384, 15000.0, rate, 1.0f);
    double alias[2];
    int index = 0;
    for (const int factor : {1, 4})
    {
        OversampledSlices slices;
        slices.setFactor(factor);
        int calls = 0;
        const auto y = runSlices(slices, x, clip, calls);
        alias[index++] = measures::goertzelAmplitude(y, 900.0, rate, 2048);
    }
    // The alias at 45000 - 44100 = 900 Hz must fall to less than a tenth of its level without
    // oversampling.
    EXPECT_LT(measures::toDb(alias[1] / alias[0]), -20.0);
}
