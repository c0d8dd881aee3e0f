/*
 * Checks a four-point resampler that picks its interpolation kernel from the step, through its
 * direct entry and the one that keeps four samples of history between calls. With history, the
 * caller sets advance from step and phase before the call, and stream() plays that owner; direct
 * processing works out advance itself. Phase holds the fraction left over, so it links one call to
 * the next. Ramps and constants serve as input because their interpolated values are known
 * exactly.
 */
#include "dsp/delay/FractionalResampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// These places at the front of the buffer belong to the samples kept from the last call; new input
// starts behind them.
constexpr int historySize = 4;

/** Feeds a stream through processWithHistory in calls of count outputs, consuming for each
    call the whole input samples the owner works out (trunc(count x step + phase)); returns the
    outputs. */
std::vector<float> stream(FractionalResampler& resampler, const std::vector<float>& input,
                          int count, int numCalls)
{
    std::vector<float> out;
    std::vector<float> buffer;
    std::vector<float> block((size_t)count);
    size_t read = 0;

    for (int call = 0; call < numCalls; ++call)
    {
        // Has to be worked out before the call, while phase still holds the old fraction. With
        // step 1.2 and phase 0, 32 outputs consume trunc(38.4) = 38 samples and leave a phase of
        // about 0.4.
        resampler.advance = (int)((float)count * resampler.step + resampler.phase);
        buffer.assign((size_t)historySize, 0.0f);
        // Zeros stand in once the input has run out.
        for (int k = 0; k < resampler.advance; ++k)
            buffer.push_back(read < input.size() ? input[read++] : 0.0f);
        buffer.resize(buffer.size() + 4, 0.0f); // the kernels may look ahead of the advance

        resampler.processWithHistory(block.data(), buffer.data(), count);
        out.insert(out.end(), block.begin(), block.end());
    }

    return out;
}

std::vector<float> ramp(size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float)i;
    return x;
}

struct KernelCase
{
    // Used as the gtest name, which cannot hold a point, so 1.25 is written as 1p25.
    const char* name;
    bool withHistory;
    float step;
    // This is the weight of the oldest of the four taps, which is enough to tell the kernels
    // apart.
    float expected; // first output at phase 0.5 for an impulse in the first sample
};

class FractionalResamplerKernelTest : public testing::TestWithParam<KernelCase>
{
};

constexpr float cubicTap = -0.0625f;         // the oldest Catmull-Rom weight at t = 0.5
constexpr float linearTap = 0.0f;            // linear reads only the middle two samples
constexpr float smoothTap = 0.10186735f;     // 0.2037347 x (1 - 0.5)
constexpr float smoothWideTap = 0.12324967f; // 0.24649934 x (1 - 0.5)
} // namespace

// The two entries switch kernels at different steps. At 1.25 the history path is already linear
// while the direct one is still cubic; at 1.3 they are smooth and linear. From 2.0 on both use the
// wide smooth kernel.
INSTANTIATE_TEST_SUITE_P(Steps, FractionalResamplerKernelTest,
                         testing::Values(KernelCase{"historyHalf", true, 0.5f, cubicTap},
                                         KernelCase{"historyOne", true, 1.0f, linearTap},
                                         KernelCase{"history1p25", true, 1.25f, linearTap},
                                         KernelCase{"history1p3", true, 1.3f, smoothTap},
                                         KernelCase{"history1p9", true, 1.9f, smoothTap},
                                         KernelCase{"historyTwo", true, 2.0f, smoothWideTap},
                                         KernelCase{"historyFour", true, 4.0f, smoothWideTap},
                                         KernelCase{"directHalf", false, 0.5f, cubicTap},
                                         KernelCase{"direct1p25", false, 1.25f, cubicTap},
                                         KernelCase{"direct1p3", false, 1.3f, linearTap},
                                         KernelCase{"direct1p5", false, 1.5f, linearTap},
                                         KernelCase{"direct1p7", false, 1.7f, smoothTap},
                                         KernelCase{"directTwo", false, 2.0f, smoothWideTap}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FractionalResamplerKernelTest, StepChoosesTheKernel)
{
    const KernelCase& c = GetParam();
    FractionalResampler resampler;
    resampler.step = c.step;
    resampler.phase = 0.5f;
    std::vector<float> in(64, 0.0f);
    float out[4];

    if (c.withHistory)
    {
        // The oldest kept sample is the first one the kernel sees, so it takes the role that in[0]
        // has in direct processing.
        resampler.history[0] = 1.0f;
        resampler.advance = 8;
        resampler.processWithHistory(out, in.data(), 1);
    }
    else
    {
        in[0] = 1.0f;
        resampler.process(out, in.data(), 1);
    }

    EXPECT_NEAR(out[0], c.expected, 1.0e-6f);
}

TEST(FractionalResamplerTest, EveryKernelKeepsAConstant)
{
    // Holds when a kernel's weights add up to 1 at the phases used. By the table above, 0.5 is
    // cubic, 1.3 linear and 1.7 smooth, and 2.5 lies past the switch to the wide kernel.
    for (const float step : {0.5f, 1.0f, 1.3f, 1.7f, 2.5f})
        for (const float phase : {0.0f, 0.3f, 0.9f})
        {
            FractionalResampler resampler;
            resampler.step = step;
            resampler.phase = phase;
            // The furthest read position is below 32 * 2.5 + 0.9 = 80.9, so 200 samples leave
            // ample room for the look-ahead.
            const std::vector<float> in(200, 0.5f);
            float out[32];

            resampler.process(out, in.data(), 32);

            for (const float y : out)
                EXPECT_NEAR(y, 0.5f, 1.0e-4f) << step << " " << phase;
        }
}

TEST(FractionalResamplerTest, StepOneIsADelayAtTheStoredPhase)
{
    FractionalResampler resampler;
    resampler.step = 1.0f;
    resampler.phase = 0.25f;

    const auto out = stream(resampler, ramp(400), 32, 10);

    // 32 outputs at step 1 consume 32 samples, and 0.25 is exact in a float, so the phase has to
    // come back unchanged.
    EXPECT_EQ(resampler.phase, 0.25f);
    // Output n reads the stream 2.75 samples behind: 4 samples of history, 1.25 forward.
    for (size_t n = 8; n < out.size(); ++n)
        EXPECT_NEAR(out[n], (float)n - 2.75f, 1.0e-4f) << n;
}

TEST(FractionalResamplerTest, HistoryJoinsCallsSeamlessly)
{
    // Cubic and linear kernels reproduce a ramp exactly, so the outputs step by exactly the
    // speed ratio, across call boundaries too.
    for (const float step : {0.5f, 0.75f, 1.0f, 1.2f})
    {
        FractionalResampler resampler;
        resampler.step = step;

        const auto out = stream(resampler, ramp(2000), 32, 20);

        // At step 0.5 output 15 reads the stream at 15 * 0.5 + 1 - 4 = 4.5, already clear of the
        // zeros in front of it; larger steps get there sooner.
        for (size_t n = 16; n < out.size(); ++n) // once the zero history has passed
            ASSERT_NEAR(out[n] - out[n - 1], step, 1.0e-3f) << "step " << step << " at " << n;
    }
}

TEST(FractionalResamplerTest, HalfStepGivesTwoOutputsPerInput)
{
    FractionalResampler resampler;
    resampler.step = 0.5f;

    stream(resampler, ramp(100), 64, 1);

    EXPECT_EQ(resampler.advance, 32);
    EXPECT_EQ(resampler.phase, 0.0f);
    // The last place holds the newest consumed sample: inputs 0 to 31 were used, so it is 31.
    EXPECT_EQ(resampler.history[3], 31.0f);
}

TEST(FractionalResamplerTest, DirectProcessingReportsWhatItConsumed)
{
    FractionalResampler resampler;
    resampler.step = 2.5f;
    resampler.phase = 0.5f;
    const auto in = ramp(200);
    float out[32];

    resampler.process(out, in.data(), 32);

    // 32 * 2.5 + 0.5 = 80.5, so 80 whole samples are consumed and 0.5 stays as the phase.
    EXPECT_EQ(resampler.advance, 80);
    EXPECT_NEAR(resampler.phase, 0.5f, 1.0e-6f);
}

TEST(FractionalResamplerTest, SkippingSilenceMovesThePhaseAsProcessingSilenceDoes)
{
    // One step per kernel, with and without the per-sample carry of the phase.
    for (const float step : {0.7f, 1.0f, 1.1f, 1.6f, 2.3f})
    {
        FractionalResampler processed, skipped;
        processed.step = skipped.step = step;
        processed.phase = skipped.phase = 0.25f;
        const std::vector<float> silence(400, 0.0f);
        // The longest run needs about 7 * 32 * 2.3 = 515 samples, and stream() supplies zeros
        // after the first 400, so the input stays silent throughout.
        stream(processed, silence, 32, 7);

        for (int call = 0; call < 7; ++call)
        {
            // Skipping is for a silent history: a sound still held there would otherwise be
            // missing from the output.
            ASSERT_TRUE(skipped.isHistorySilent());
            skipped.advance = (int)(32.0f * skipped.step + skipped.phase);
            skipped.skipSilenceWithHistory(32);
        }

        // Compared exactly, so skipping has to round the phase just as processing does; a small
        // difference would grow over the calls.
        EXPECT_EQ(skipped.phase, processed.phase) << "step " << step;
        EXPECT_EQ(skipped.advance, processed.advance) << "step " << step;
    }

    FractionalResampler loud;
    // One sample that is not zero is enough to rule out skipping.
    loud.history[2] = 0.5f;
    EXPECT_FALSE(loud.isHistorySilent());
}
