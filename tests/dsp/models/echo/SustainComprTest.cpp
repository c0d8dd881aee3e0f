/*
 * Checks the compressor from outside, through setParameter and process, and from inside, by
 * reading the gains, coefficients and running state of its core. Every test starts from the stereo
 * 44.1 kHz compressor that the fixture prepares and resets, and several then load the echo's
 * preset. Parameter tests compare the value passed in with what the core stores, while signal
 * tests run whole blocks and look at gain, state or output samples.
 */
#include "dsp/models/echo/SustainCompr.h"

#include "dsp/core/BlockOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
class SustainComprTest : public ::testing::Test
{
protected:
    SustainComprTest()
    {
        compressor.prepare(2, 2, 44100.0f);
        compressor.reset();
    }

    /** The echo's preset. */
    void presetAsTheEcho()
    {
        compressor.setParameter(SustainCompr::sustain, false, 9.0f);
        compressor.setParameter(SustainCompr::release, false, 1.0f);
        compressor.setParameter(SustainCompr::ratio, false, 3.0f);
        compressor.setParameter(SustainCompr::level, false, -4.0f);
    }

    /** Gain from input to output of a steady 1 kHz sine of the given peak, after 1 s. */
    float steadyGain(float amplitude)
    {
        SampleBlock in[2], out[2];
        double inEnergy = 0.0, outEnergy = 0.0;

        for (int block = 0; block < 1378; ++block)
        {
            for (int i = 0; i < SampleBlock::numSamples; ++i)
            {
                // The step is 2 * pi * 1000 / 44100. The literal 32 has to match
                // SampleBlock::numSamples, or the sine would jump at block borders.
                const float phase = 0.142476f * static_cast<float>(block * 32 + i);
                in[0].data[i] = in[1].data[i] = amplitude * std::sin(phase);
            }

            compressor.process(out, in);

            // The first 1000 blocks, 32000 samples or about 0.73 s, only let the gain settle; the
            // remaining 378 are measured.
            if (block >= 1000)
            {
                inEnergy += blockSumOfSquares(in[0].data);
                outEnergy += blockSumOfSquares(out[0].data);
            }
        }

        return static_cast<float>(std::sqrt(outEnergy / inEnergy));
    }

    SustainCompr compressor;
    // Bound to the member above, so it must stay declared after compressor: members are
    // initialised in declaration order.
    SustainCore& core = compressor.getCore();
};

TEST_F(SustainComprTest, EchoPresetGivesItsGainsAndCoefficients)
{
    presetAsTheEcho();
    EXPECT_FLOAT_EQ(core.inputGainTarget.load(), 2.8183829f);
    EXPECT_FLOAT_EQ(core.outputGainTarget.load(), 0.6309573f);
    // Ratio 0 to 10 maps to a factor of 1 to 5, stored negated: 3 gives 1 + 0.3 * 4 = 2.2.
    EXPECT_FLOAT_EQ(core.slope.load(), -2.2f);
    EXPECT_FLOAT_EQ(core.releaseCoefficient.load(), std::pow(2.718f, -1.0f / 44100.0f));
    EXPECT_NEAR(core.attackCoefficient, 0.99479f, 1.0e-5f);

    // A later prepare at another rate keeps the release coefficient of the old one.
    compressor.prepare(2, 2, 48000.0f);
    EXPECT_FLOAT_EQ(core.releaseCoefficient.load(), std::pow(2.718f, -1.0f / 44100.0f));
}

struct ParameterCase
{
    std::string name;
    int index;
    float value;
    float expectedNormalised;
    float expectedField;
};

class SustainComprParameters : public SustainComprTest,
                               public ::testing::WithParamInterface<ParameterCase>
{
protected:
    float field(int index) const
    {
        switch (index)
        {
            case SustainCompr::sustain:
                return core.inputGainTarget.load();
            case SustainCompr::release:
                return core.releaseCoefficient.load();
            case SustainCompr::ratio:
                return core.slope.load();
            // Level takes this branch, as would any index not listed above.
            default:
                return core.outputGainTarget.load();
        }
    }
};

TEST_P(SustainComprParameters, ClampsAppliesAndReturnsNormalised)
{
    const auto& c = GetParam();
    const float before = field(c.index);

    // The query has to come before the real call; afterwards the field would already hold the new
    // value and a stray write would go unnoticed.
    EXPECT_FLOAT_EQ(compressor.setParameter(c.index, true, c.value), c.expectedNormalised);
    EXPECT_EQ(field(c.index), before) << "queryOnly changes nothing";

    EXPECT_FLOAT_EQ(compressor.setParameter(c.index, false, c.value), c.expectedNormalised);
    EXPECT_FLOAT_EQ(field(c.index), c.expectedField);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SustainComprParameters,
    ::testing::Values(ParameterCase{"ratio_0_factor_1", SustainCompr::ratio, 0.0f, 0.0f, -1.0f},
                      ParameterCase{"ratio_10_factor_5", SustainCompr::ratio, 10.0f, 1.0f, -5.0f},
                      ParameterCase{"release_5_clamped_to_2_5", SustainCompr::release, 5.0f, 1.0f,
                                    std::pow(2.718f, -1.0f / (2.5f * 44100.0f))},
                      ParameterCase{"sustain_above_range", SustainCompr::sustain, 50.0f, 1.0f,
                                    std::pow(10.0f, 36.0f / 20.0f)},
                      ParameterCase{"level_minus_24", SustainCompr::level, -24.0f, 0.0f,
                                    std::pow(10.0f, -24.0f / 20.0f)}),
    [](const auto& info) { return info.param.name; });

TEST_F(SustainComprTest, NanValueChangesNothing)
{
    presetAsTheEcho();
    compressor.setParameter(SustainCompr::sustain, false, std::nanf(""));
    EXPECT_FLOAT_EQ(core.inputGainTarget.load(), 2.8183829f);
}

TEST_F(SustainComprTest, SilenceDecaysToTheFloorAndReachesTheLevel)
{
    presetAsTheEcho();
    SampleBlock in[2], out[2];
    blockFill(in[0], blockFillZeros);
    blockFill(in[1], blockFillZeros);

    for (int block = 0; block < 300; ++block)
        compressor.process(out, in);

    // Exact equality holds because the state is raised to the floor at the end of a block, not
    // merely drawn towards it.
    EXPECT_EQ(core.state, 1.0e-6f);
    EXPECT_NEAR(core.outputGain, 0.6309573f, 1.0e-6f);
}

TEST_F(SustainComprTest, LiftsQuietInputAndHoldsBackLoudInput)
{
    presetAsTheEcho();
    const float sustainAndLevel = 2.8183829f * 0.6309573f; // +5 dB

    // The quiet run comes first because steadyGain does not reset the compressor: with a 1 s
    // release, gain reduction left by the loud run would still lower this reading.
    EXPECT_NEAR(steadyGain(0.01f), sustainAndLevel, 0.05f * sustainAndLevel);
    EXPECT_LT(steadyGain(0.5f), 0.5f * sustainAndLevel);
}

TEST_F(SustainComprTest, OneChannelWritesOnlyTheFirstOutput)
{
    compressor.prepare(1, 1, 44100.0f);
    SampleBlock in[2], out[2];
    blockFill(in[0], blockFillOnes);
    blockFill(out[1], blockFillOnes);
    // Sevens mark the second output, so a write of silence or of the processed ones would show up.
    blockScaleInPlace(out[1].data, 7.0f);

    compressor.process(out, in);

    EXPECT_GT(blockPeak(out[0].data), 0.0f);
    for (float x : out[1].data)
        EXPECT_EQ(x, 7.0f);
}
} // namespace
