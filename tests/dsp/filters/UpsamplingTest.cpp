/*
 * Drives 2x and 4x upsamplers block by block and checks their output against known signals. Small
 * factories wrap each upsampler in a callable that owns its filter memory, and upsample feeds a
 * whole signal through it. Tones check level and image rejection, constants and ramps check the
 * interpolation, and a two-channel comparison demands exact equality. The last test calls the
 * functions directly to pin down what they leave in their history.
 */
#include "dsp/filters/Upsampling.h"

#include "dsp/core/SampleBlock.h"
#include "dsp/support/ToneAmplitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <utility>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr double baseRate = 44100.0;

/** Upsamples x block by block with upsample (32 in, factor x 32 out). */
std::vector<float> upsample(const std::vector<float>& x, int factor,
                            const std::function<void(float* out, const float* in)>& upsampler)
{
    // Starts at zero, and the loop takes whole blocks only, so outputs belonging to an incomplete
    // last block would stay 0.
    std::vector<float> out(x.size() * (size_t)factor);
    for (size_t start = 0; start + blockSize <= x.size(); start += blockSize)
        upsampler(out.data() + start * (size_t)factor, x.data() + start);
    return out;
}

std::function<void(float*, const float*)> halfband2x()
{
    // The state is shared because std::function copies its callable: every copy continues the same
    // filter memory. Each call of the factory starts a new, silent state.
    auto state = std::make_shared<std::vector<float>>(upsamplerStateSize, 0.0f);
    return [state](float* out, const float* in)
    { halfbandUpsample2x(state->data(), out, in, blockSize); };
}

std::function<void(float*, const float*)> halfband4x()
{
    // One buffer holds three parts: the first stage's state, the second stage's state, and 64
    // floats for the doubled block passed between the stages.
    auto states = std::make_shared<std::vector<float>>(2 * upsamplerStateSize + 64, 0.0f);
    return [states](float* out, const float* in)
    {
        float* twice = states->data() + 2 * upsamplerStateSize;
        halfbandUpsample2x(states->data(), twice, in, blockSize);
        // The second stage has its own state and takes the 64 samples the first one produced,
        // giving 128.
        halfbandUpsample2xStage2(states->data() + upsamplerStateSize, out, twice, 2 * blockSize);
    };
}

std::function<void(float*, const float*)> fir2x()
{
    auto history = std::make_shared<std::vector<float>>(upsamplerHistorySize, 0.0f);
    return [history](float* out, const float* in)
    { upsample2xFir4(history->data(), out, in, blockSize); };
}

std::function<void(float*, const float*)> cubic4x()
{
    auto history = std::make_shared<std::vector<float>>(upsamplerHistorySize, 0.0f);
    return [history](float* out, const float* in) { upsample4xCubic(history->data(), out, in); };
}

struct ImageCase
{
    double frequency;
    double largestImage; // relative to the tone
};

class HalfbandUpsamplerTest : public testing::TestWithParam<ImageCase>
{
};
} // namespace

// The lowest image lies at 44100 - f, so it closes in on the tone as f rises: 43100 Hz for 1 kHz
// but 24100 Hz for 20 kHz. The last case is therefore allowed 1e-2 (-40 dB) instead of 1e-3 (-60
// dB).
INSTANTIATE_TEST_SUITE_P(Tones, HalfbandUpsamplerTest,
                         testing::Values(ImageCase{1000.0, 1.0e-3}, ImageCase{10000.0, 1.0e-3},
                                         ImageCase{18000.0, 1.0e-3}, ImageCase{20000.0, 1.0e-2}));

TEST_P(HalfbandUpsamplerTest, KeepsTheToneAndRejectsItsImages)
{
    const double f = GetParam().frequency;
    const auto input = dsptest::sineWave(f, baseRate, 400 * blockSize);

    // At twice the rate the spectrum ends at 44100 Hz, so baseRate - f is the only image that
    // fits.
    const auto twice = upsample(input, 2, halfband2x());
    EXPECT_NEAR(dsptest::toneAmplitude(twice, f, 2 * baseRate, 4000), 1.0, 1.0e-3);
    EXPECT_LT(dsptest::toneAmplitude(twice, baseRate - f, 2 * baseRate, 4000),
              GetParam().largestImage);

    const auto fourTimes = upsample(input, 4, halfband4x());
    EXPECT_NEAR(dsptest::toneAmplitude(fourTimes, f, 4 * baseRate, 8000), 1.0, 1.0e-3);
    // At four times the rate the spectrum reaches 88200 Hz and holds three images: for 1 kHz they
    // lie at 43100, 45100 and 87200 Hz.
    for (const double image : {baseRate - f, baseRate + f, 2 * baseRate - f})
        EXPECT_LT(dsptest::toneAmplitude(fourTimes, image, 4 * baseRate, 8000),
                  GetParam().largestImage)
            << image;
}

TEST(UpsamplingTest, TwoChannelsAtOnceGiveWhatEachGivesAlone)
{
    // Each channel's two stage states, and its 32 inputs into 4 x 32 outputs (factor x 32 used).
    using States = float[2][upsamplerStateSize];
    using Single = std::function<void(States&, float*, const float*)>;
    using Pair = std::function<void(States&, float*, const float*, States&, float*, const float*)>;
    // Each entry holds the factor, the one-channel chain and the two-channel function that must
    // equal it. The 2x chains use only the first of the two stage states.
    const std::tuple<int, Single, Pair> chains[] = {
        {2, [](States& s, float* out, const float* in) { halfbandUpsample2x(s[0], out, in, 32); },
         [](States& a, float* outA, const float* inA, States& b, float* outB, const float* inB)
         { halfbandUpsample2xTwo(a[0], outA, inA, b[0], outB, inB, 32); }},
        {4,
         [](States& s, float* out, const float* in)
         {
             float halfway[64];
             halfbandUpsample2x(s[0], halfway, in, 32);
             halfbandUpsample2xStage2(s[1], out, halfway, 64);
         },
         [](States& a, float* outA, const float* inA, States& b, float* outB, const float* inB)
         {
             float* statesA[2] = {a[0], a[1]};
             float* statesB[2] = {b[0], b[1]};
             halfbandUpsample4xTwo(statesA, outA, inA, statesB, outB, inB, 32);
         }}};

    for (const auto& [factor, single, pair] : chains)
    {
        States alone[2] = {}, together[2] = {};
        // More than one block, so that the states written by one call are also read by the next.
        for (int block = 0; block < 3; ++block)
        {
            float in[2][32], outAlone[2][128], outTogether[2][128];
            for (int i = 0; i < 32; ++i)
            {
                // The phase runs on across blocks, and the channels get different signals, so
                // mixed-up channels cannot go unnoticed.
                in[0][i] = std::sin(0.2f * static_cast<float>(32 * block + i));
                in[1][i] = std::cos(0.9f * static_cast<float>(32 * block + i));
            }
            single(alone[0], outAlone[0], in[0]);
            single(alone[1], outAlone[1], in[1]);
            pair(together[0], outTogether[0], in[0], together[1], outTogether[1], in[1]);

            // Only factor x 32 outputs are compared; at factor 2 the other 64 are never written.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < factor * 32; ++i)
                    ASSERT_EQ(outTogether[c][i], outAlone[c][i]) << factor << " " << c << " " << i;
        }
    }
}

TEST(UpsamplingTest, ConstantsStayConstant)
{
    const std::vector<float> constant(4 * blockSize, 0.75f);

    const std::pair<int, std::function<void(float*, const float*)>> upsamplers[] = {
        {2, fir2x()}, {4, cubic4x()}, {2, halfband2x()}, {4, halfband4x()}};

    for (const auto& [factor, upsampler] : upsamplers)
    {
        const auto out = upsample(constant, factor, upsampler);
        // The FIR and cubic upsamplers settle after their three samples of history; the IIR
        // ones converge.
        for (size_t n = 3 * blockSize * (size_t)factor; n < out.size(); ++n)
            ASSERT_NEAR(out[n], 0.75f, 1.0e-4f) << "factor " << factor << " sample " << n;
    }

    // The taps of the FIR sum to 1 exactly: every sample after the history equals the input.
    const auto fir = upsample(constant, 2, fir2x());
    // Each input gives two outputs, so the three zeros of the initial history affect the first
    // six. After that 0.5625 x 1.5 - 0.0625 x 1.5 = 0.75 holds without rounding, which allows an
    // exact comparison.
    for (size_t n = 2 * upsamplerHistorySize; n < fir.size(); ++n)
        EXPECT_EQ(fir[n], 0.75f) << n;
}

TEST(UpsamplingTest, FirAndCubicInterpolateARampBetweenPreviousSamples)
{
    // Both interpolators reproduce straight lines: the FIR's outputs lie 1.5 input samples
    // behind, half a sample apart; the cubic's 2 samples behind, a quarter sample apart.
    std::vector<float> ramp(3 * blockSize);
    for (size_t n = 0; n < ramp.size(); ++n)
        ramp[n] = (float)n;

    const auto fir = upsample(ramp, 2, fir2x());
    // The first outputs still mix in the zero history, which does not lie on the ramp. At m = 8
    // the taps cover inputs 1 to 4: 0.5625 x (2 + 3) - 0.0625 x (1 + 4) = 2.5 = 8 / 2 - 1.5.
    for (size_t m = 8; m < fir.size(); ++m)
        EXPECT_NEAR(fir[m], (float)m / 2.0f - 1.5f, 1.0e-4f) << m;

    const auto cubic = upsample(ramp, 4, cubic4x());
    // At m = 16 the group for input 4 starts on input 2, and the next output is 2.25.
    for (size_t m = 16; m < cubic.size(); ++m)
        EXPECT_NEAR(cubic[m], (float)m / 4.0f - 2.0f, 1.0e-4f) << m;
}

TEST(UpsamplingTest, HistoryKeepsTheLastThreeInputs)
{
    float history[upsamplerHistorySize] = {1.0f, 2.0f, 3.0f};
    SampleBlock in;
    float out[4 * blockSize];
    for (int i = 0; i < blockSize; ++i)
        in.data[i] = (float)(10 + i);

    // The inputs run from 10 to 41, so the history must end up as the last three, 39 to 41.
    upsample4xCubic(history, out, in.data);
    EXPECT_EQ(history[0], 39.0f);
    EXPECT_EQ(history[2], 41.0f);
    EXPECT_EQ(out[0], 2.0f); // the first group starts on the second history sample

    float shortHistory[upsamplerHistorySize] = {1.0f, 2.0f, 3.0f};
    // Two inputs are fewer than the history holds, so one old sample has to survive: {1, 2, 3}
    // followed by 10, 11 becomes {3, 10, 11}.
    upsample2xFir4(shortHistory, out, in.data, 2);
    EXPECT_EQ(shortHistory[0], 3.0f);
    EXPECT_EQ(shortHistory[1], 10.0f);
    EXPECT_EQ(shortHistory[2], 11.0f);
    EXPECT_EQ(out[1], 3.0f);
    // The midpoint between 2 and 3, with 1 and 10 as the outer taps: 2.8125 - 0.6875 = 2.125.
    EXPECT_EQ(out[0], 0.5625f * (2.0f + 3.0f) - 0.0625f * (1.0f + 10.0f));

    // Starts with non-zero values, so that the clearing can be seen.
    float state[upsamplerStateSize] = {1, 2, 3, 4, 5, 6, 7};
    clearUpsamplerState(state);
    for (const float s : state)
        EXPECT_EQ(s, 0.0f);
}
