/*
 * Checks a decimator that brings a signal at two or four times the base rate down to it. Sines are
 * decimated block by block and their amplitude is measured at the frequency where they end up,
 * which shows both the kept band and the suppressed aliases. Two more tests cover clearing the
 * filter state and decimating two channels in one call.
 */
#include "dsp/filters/HalfbandDecimator.h"

#include "dsp/core/SampleBlock.h"
#include "dsp/support/ToneAmplitude.h"

#include <gtest/gtest.h>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr double baseRate = 44100.0;

/** Decimates a unit sine at frequency (Hz, at factor x the base rate) to the base rate. */
std::vector<float> decimateSine(double frequency, int factor)
{
    constexpr int numBlocks = 400;
    const auto in =
        dsptest::sineWave(frequency, factor * baseRate, (size_t)(numBlocks * blockSize * factor));
    // One decimator serves all blocks, since its state joins them; a fresh one per block would
    // break the sine at each edge.
    HalfbandDecimator decimator;
    std::vector<float> out(numBlocks * blockSize);

    for (int k = 0; k < numBlocks; ++k)
    {
        // The input advances factor times as fast as the output: each call reads blockSize *
        // factor samples and writes blockSize.
        const float* block = in.data() + (size_t)(k * blockSize * factor);
        if (factor == 4)
            decimator.decimate4x(out.data() + k * blockSize, block);
        else
            decimator.decimate2x(out.data() + k * blockSize, block);
    }

    return out;
}

/** Where a frequency of the oversampled signal lands at the base rate. */
double aliasOf(double frequency)
{
    // Takes off whole multiples of the base rate, then mirrors what lies above half of it: 80000
    // Hz leaves 35900, which lands at 8200 Hz. Frequencies below 22050 Hz stay as they are.
    const double folded = std::fmod(frequency, baseRate);
    return folded > baseRate / 2 ? baseRate - folded : folded;
}

struct DecimationCase
{
    // Input rate over base rate; 4 selects decimate4x and other values decimate2x.
    int factor;
    double frequency;
    double lowest, highest; // amplitude at the base rate
};

class HalfbandDecimatorToneTest : public testing::TestWithParam<DecimationCase>
{
};
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Tones, HalfbandDecimatorToneTest,
    testing::Values(
        // Passband: kept at unity gain.
        DecimationCase{2, 1000.0, 0.999, 1.001}, DecimationCase{2, 18000.0, 0.999, 1.001},
        DecimationCase{4, 1000.0, 0.999, 1.001}, DecimationCase{4, 18000.0, 0.999, 1.001},
        // Stopband: what would alias is at least 60 dB down.
        DecimationCase{2, 25000.0, 0.0, 1.0e-3}, DecimationCase{2, 30000.0, 0.0, 1.0e-3},
        DecimationCase{2, 40000.0, 0.0, 1.0e-3}, DecimationCase{4, 25000.0, 0.0, 1.0e-3},
        DecimationCase{4, 40000.0, 0.0, 1.0e-3}, DecimationCase{4, 60000.0, 0.0, 1.0e-3},
        DecimationCase{4, 80000.0, 0.0, 1.0e-3}));

TEST_P(HalfbandDecimatorToneTest, PassesTheBandAndRejectsAliases)
{
    const DecimationCase& c = GetParam();

    const auto out = decimateSine(c.frequency, c.factor);
    const double amplitude = dsptest::toneAmplitude(out, aliasOf(c.frequency), baseRate, 2000);

    // In the stopband cases the lower bound is 0, so only the upper one, 1.0e-3 or -60 dB, has an
    // effect.
    EXPECT_GE(amplitude, c.lowest);
    EXPECT_LE(amplitude, c.highest);
}

TEST(HalfbandDecimatorTest, ClearDecimatorStageZeroesIt)
{
    HalfbandDecimator decimator;
    // One 4x block needs 4 * blockSize samples, so 128 is enough only while blockSize is at most
    // 32. The same holds for each 128 in the two-channel test.
    const auto noise = dsptest::sineWave(30000.0, 4 * baseRate, 128);
    float out[blockSize];
    // The output is not looked at; the call is there to fill both stages.
    decimator.decimate4x(out, noise.data());

    clearDecimatorStage(decimator.stage1);
    clearDecimatorStage(decimator.stage2);

    for (int k = 0; k < decimatorStageSize; ++k)
    {
        EXPECT_EQ(decimator.stage1[k], 0.0f);
        EXPECT_EQ(decimator.stage2[k], 0.0f);
    }
}

TEST(HalfbandDecimatorTest, TwoChannelsAtOnceGiveWhatEachGivesAlone)
{
    for (const int factor : {2, 4})
    {
        const auto first = dsptest::sineWave(3000.0, factor * baseRate, 3 * 128);
        const auto second = dsptest::sineWave(70000.0, factor * baseRate, 3 * 128);
        // Both pairs start from the same default state and keep it over three blocks, so a state
        // mixed up between channels shows in a later block.
        HalfbandDecimator alone[2], together[2];

        for (int block = 0; block < 3; ++block)
        {
            const float* in[2] = {first.data() + block * blockSize * factor,
                                  second.data() + block * blockSize * factor};
            float outAlone[2][blockSize], outTogether[2][blockSize];
            for (int c = 0; c < 2; ++c)
                if (factor == 4)
                    alone[c].decimate4x(outAlone[c], in[c]);
                else
                    alone[c].decimate2x(outAlone[c], in[c]);

            if (factor == 4)
                HalfbandDecimator::decimate4xTwo(together[0], outTogether[0], in[0], together[1],
                                                 outTogether[1], in[1]);
            else
                HalfbandDecimator::decimate2xTwo(together[0], outTogether[0], in[0], together[1],
                                                 outTogether[1], in[1]);

            // Exact comparison. The channels carry different tones, so swapped outputs would fail
            // too.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ(outTogether[c][i], outAlone[c][i]) << factor << " " << c << " " << i;
        }
    }
}
