#pragma once

#include "support/AllocationCounter.h"
#include "tests/dsp/support/ModelRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

/** Checks that every compressor model passes the same way; Rig is the model's test rig (a
    ModelRig built with every row pushed, constructible from input and output counts). */
namespace dsptest::compressors
{
constexpr double checkRate = 44100.0;

/** While bypassed the input comes out delayed by the latency of each oversampling setting. */
template <typename Rig> void expectBypassKeepsTheLatency(int oversamplingRow)
{
    for (const auto& [setting, latency] : {std::pair{0.0f, 0}, {1.0f, 3}, {2.0f, 4}})
    {
        SCOPED_TRACE(setting);
        Rig rig;
        rig.set(oversamplingRow, setting);
        rig.facade().setActive(0);
        const auto in = signals::noise(2048, 0.5f);
        const auto out = rig.render(Channels{in, in});
        EXPECT_EQ(rig.info().latencySamples, latency);
        for (size_t i = size_t(latency) + 64; i < in.size(); ++i)
            ASSERT_NEAR(out[1][i], in[i - size_t(latency)], 1.0e-6f) << i;
    }
}

/** Oversampling by 2 and 4 lowers the fold-back (at 14.1 kHz) of the second harmonic of a
    15 kHz tone by at least 20 dB and keeps the tone's level within 0.5 dB; setUp drives the
    model's non-linear stage. */
template <typename Rig, typename SetUp>
void expectOversamplingLowersTheAlias(int oversamplingRow, float amplitude, SetUp&& setUp)
{
    double fundamental[3], alias[3];
    for (const int setting : {0, 1, 2})
    {
        Rig rig;
        setUp(rig);
        rig.set(oversamplingRow, float(setting));
        rig.settle();
        const auto out =
            rig.render(signals::sine(rig.samplesForSeconds(1.0), 15000.0, checkRate, amplitude));
        fundamental[setting] = measures::goertzelAmplitude(out[0], 15000.0, checkRate, 8192);
        alias[setting] = measures::goertzelAmplitude(out[0], 14100.0, checkRate, 8192);
    }
    for (const int setting : {1, 2})
    {
        SCOPED_TRACE(setting);
        EXPECT_NEAR(measures::toDb(fundamental[setting] / fundamental[0]), 0.0, 0.5);
        EXPECT_LT(measures::toDb(alias[setting] / alias[0]), -20.0);
    }
}

/** At the lowest and highest rates the program supports, and at every oversampling setting,
    noise comes out finite and bounded. */
template <typename Rig> void expectEveryRateWorks(int oversamplingRow)
{
    for (const float rate : {8000.0f, 768000.0f})
        for (const float setting : {0.0f, 1.0f, 2.0f})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, oversampling " << setting);
            Rig rig;
            rig.prepare(2, 2, rate);
            rig.reset();
            rig.set(oversamplingRow, setting);
            const auto out = rig.render(signals::noise(rig.samplesForBlocks(16), 0.5f));
            for (const auto& channel : out)
            {
                EXPECT_TRUE(std::all_of(channel.begin(), channel.end(),
                                        [](float x) { return std::isfinite(x); }));
                EXPECT_LT(measures::peak(channel), 20.0f);
            }
        }
}

/** A mono input prepared for two outputs comes out on both. */
template <typename Rig> void expectMonoInputFeedsBothOutputs()
{
    Rig rig(1, 2);
    const auto out = rig.render(signals::noise(2048, 0.5f));
    EXPECT_GT(measures::rms(out[0]), 0.01);
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ(out[0][i], out[1][i]) << i;
}

/** Processing allocates nothing, also in the blocks that apply a change of the given switch
    rows (mode, oversampling) from 0 to each of their settings. */
template <typename Rig> void expectProcessingDoesNotAllocate(std::initializer_list<int> switchRows)
{
    Rig rig;
    const auto input = signals::noise(512, 0.5f);
    std::vector<float> left(512), right(512);
    const float* in[2] = {input.data(), input.data()};
    float* out[2] = {left.data(), right.data()};

    for (const int row : switchRows)
        for (const float setting : {1.0f, 2.0f, 0.0f})
        {
            rig.set(row, setting);
            zeltest::ScopedAllocationCounter allocations;
            for (int block = 0; block < 4; ++block)
                rig.facade().process(out, in, 512);
            EXPECT_EQ(allocations.getCount(), 0) << "row " << row << " at " << setting;
        }
}

/** An embedding owner may pass the same blocks as inputs and outputs: two models set up alike
    by setUp give the same output in place as out of place. */
template <typename Model, typename SetUp> void expectInPlaceProcessingMatches(SetUp&& setUp)
{
    Model inPlace, apart;
    setUp(inPlace);
    setUp(apart);
    const auto x = signals::noise(64 * SampleBlock::numSamples, 0.5f);
    SampleBlock shared[2], in[2], out[2];
    for (int block = 0; block < 64; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < SampleBlock::numSamples; ++i)
                shared[c].data[i] = in[c].data[i] =
                    x[size_t(block * SampleBlock::numSamples + i)] * (c == 0 ? 1.0f : -0.5f);
        inPlace.process(shared, shared);
        apart.process(out, in);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < SampleBlock::numSamples; ++i)
                ASSERT_EQ(shared[c].data[i], out[c].data[i]) << block << " " << c << " " << i;
    }
}

/** For ThreadSanitizer: a message thread sets every row (modes and oversampling included),
    reads every meter, asks for meter decay and reads the info while the audio thread renders;
    the output stays finite. (Gains that reach exactly 0 may leave denormal tails here: the
    program's audio callback flushes them.) */
template <typename Rig> void expectControlWhileProcessingIsSafe(int numParameters, int numMeters)
{
    Rig rig;
    const int type = rig.type;
    std::atomic<bool> done{false};
    std::thread messageThread(
        [&]
        {
            for (int round = 0; !done.load(); ++round)
            {
                for (int index = 0; index < numParameters; ++index)
                    rig.facade().setParameter(
                        index, false,
                        EffectRegistry::normalisedToValue(type, index, float(round % 7) / 6.0f));
                for (int meter = 0; meter < numMeters; ++meter)
                    rig.facade().getMeter(meter);
                rig.facade().decayForSilence(10);
                EffectInfo info;
                rig.model().getInfo(info);
            }
        });

    bool finite = true;
    for (int pass = 0; pass < 40; ++pass)
        for (const auto& channel : rig.render(signals::noise(4096, 0.5f, uint32_t(pass + 1))))
            finite = finite && std::all_of(channel.begin(), channel.end(),
                                           [](float x) { return std::isfinite(x); });
    done.store(true);
    messageThread.join();
    EXPECT_TRUE(finite);
}
} // namespace dsptest::compressors
