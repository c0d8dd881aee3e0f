#include "dsp/models/echo/SustainCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr float stateFloor = 1.0e-6f;

/** The gain recursion as written with a float exp per sample. */
struct ReferenceCore
{
    float state = 0.0f;

    void process(float* out, const float* in, const SustainCore& core)
    {
        const float gain = core.inputGain, release = core.releaseCoefficient.load();
        const float detectorGain = -core.slope.load(), attackStep = 1.0f - core.attackCoefficient;

        for (int i = 0; i < blockSize; ++i)
        {
            const float g = std::exp(-state) * gain;
            out[i] = in[i] * g;
            const float d = (std::abs(in[i]) * g - core.threshold) * detectorGain - state;
            state = d > 0.0f ? state + d * attackStep : state * release;
        }

        state = std::max(state, stateFloor);
    }
};

/** The gain recursion one sample after the other, with e^-state carried in double and its
    series where the step is small, as the core is meant to compute it: the gains for the
    block's detector levels. */
struct CarriedReference
{
    float state = 0.0f;

    void process(float* gains, const float* level, const SustainCore& core)
    {
        const float gain = core.inputGain, release = core.releaseCoefficient.load();
        const float detectorGain = -core.slope.load(), attackStep = 1.0f - core.attackCoefficient;
        double decay = std::exp(-static_cast<double>(state));

        for (int i = 0; i < blockSize; ++i)
        {
            const float g = static_cast<float>(decay) * gain;
            gains[i] = g;
            const float d = (level[i] * g - core.threshold) * detectorGain - state;
            const float next = d > 0.0f ? state + d * attackStep : state * release;
            const double step = static_cast<double>(state) - static_cast<double>(next);
            decay = std::abs(step) < 1.0 / 4096.0
                        ? decay * (1.0 + step * (1.0 + step * (0.5 + step * (1.0 / 6.0))))
                        : std::exp(-static_cast<double>(next));
            state = next;
        }

        state = std::max(state, stateFloor);
    }
};
} // namespace

// Through pass-through filters the output is the input times the gain: bit for bit that of the
// recursion run one sample after the other on the mean magnitude of the channels, from silence
// to loud bursts, with small and large states (a high input gain) and slow and fast releases.
TEST(SustainCoreTest, GainsAreThoseOfTheRecursionSampleBySample)
{
    for (const int channels : {1, 2})
        for (const float inputGain : {1.0f, 63.0f})
            for (const float release : {0.99997733f, 0.999f})
            {
                SustainCore core;
                core.init();
                core.prepare(channels, 44100.0f);
                core.attackCoefficient = 0.99479f;
                core.releaseCoefficient.store(release);
                core.slope.store(-13.0f);
                core.inputGainTarget.store(inputGain);
                core.inputGain = inputGain;

                CarriedReference reference;
                std::minstd_rand random(5);
                std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
                SampleBlock in[2], out[2];
                float level[blockSize], gains[blockSize];

                for (int block = 0; block < 3000; ++block)
                {
                    const float peak = std::array{0.9f, 0.0f, 0.02f, 0.3f}[(block / 97) % 4];
                    for (int c = 0; c < channels; ++c)
                        for (auto& x : in[c].data)
                            x = peak * uniform(random);
                    for (int i = 0; i < blockSize; ++i)
                        level[i] = channels == 1
                                       ? std::abs(in[0].data[i])
                                       : 0.5f * (std::abs(in[0].data[i]) + std::abs(in[1].data[i]));

                    reference.process(gains, level, core);
                    core.process(out, in);

                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            ASSERT_EQ(out[c].data[i], in[c].data[i] * gains[i])
                                << channels << " channels, gain " << inputGain << ", release "
                                << release << ", block " << block;
                    ASSERT_EQ(core.state, reference.state);
                }
            }
}

// The core carries e^-state from sample to sample instead of taking an exp each time; over
// bursts and silences, with a slow and a fast release, its gains stay within float rounding
// of an exp per sample.
TEST(SustainCoreTest, GainsFollowAnExpPerSampleWithinRounding)
{
    for (const float release : {0.99997733f, 0.999f})
    {
        SustainCore core;
        core.init();
        core.prepare(1, 44100.0f);
        core.attackCoefficient = 0.99479f;
        core.releaseCoefficient.store(release);
        core.slope.store(-13.0f);
        core.inputGainTarget.store(2.0f);
        core.inputGain = 2.0f;

        ReferenceCore reference;
        std::minstd_rand random(3);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        SampleBlock in[1], out[2];
        float expected[blockSize];
        float worst = 0.0f;

        for (int block = 0; block < 4000; ++block)
        {
            const float level = (block / 250) % 2 == 0 ? 0.8f : 0.001f;
            for (auto& x : in[0].data)
                x = level * uniform(random);

            reference.process(expected, in[0].data, core);
            core.process(out, in);

            for (int i = 0; i < blockSize; ++i)
                if (expected[i] != 0.0f)
                    worst = std::max(worst, std::abs(out[0].data[i] / expected[i] - 1.0f));
        }

        EXPECT_LT(worst, 2.5e-7f) << "release " << release;
        EXPECT_NEAR(core.state, reference.state, 1.0e-6f * reference.state);
    }
}
