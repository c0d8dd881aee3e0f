/*
 * Checks a saturation stage that filters a block, derives a side signal from it with a curve
 * chosen by the voicing, and adds that signal back in place. Most tests feed constants: with the
 * default pass-through filters and unity gains, the settled output then shows the curve alone and
 * can be worked out by hand. Others cover the gain glide, the measured level, copying and
 * resetting. The last one holds the two-stage path to the results of single runs, for outputs and
 * side signals alike.
 */
#include "dsp/dynamics/SaturationStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;

/** Runs blocks of a constant through the stage; returns the last output sample. */
float settle(SaturationStage& stage, float value, bool measure = false, int numBlocks = 400)
{
    SampleBlock io, scratch[2];
    for (int k = 0; k < numBlocks; ++k)
    {
        // The stage overwrites io with its output, so the input is written again before each
        // block; otherwise the result would be fed back in.
        std::fill(io.data, io.data + blockSize, value);
        if (measure)
            stage.processAndMeasure(io, scratch);
        else
            stage.process(io, scratch);
    }
    return io.data[blockSize - 1];
}

struct VoicingCase
{
    int voicing;
    float upperKneeStart, lowerKneeStart, upperCeiling, lowerCeiling;
    // In radians per second: 34557.52 is 2 pi x 5500 Hz and 50265.48 is 2 pi x 8000 Hz. At w the
    // lowpass gain is 1 / damping, so 1.42 gives 0.704.
    double w, damping;
};

class SaturationVoicingTest : public testing::TestWithParam<VoicingCase>
{
};
} // namespace

TEST(SaturationStageTest, InitSetsVoicingOneAndUnityGains)
{
    SaturationStage stage;

    EXPECT_EQ(stage.voicing, 1);
    EXPECT_EQ(stage.clipper.type, Clipper::quadraticKnee);
    EXPECT_EQ(stage.clipper.upperCeiling, 16.0f);
    EXPECT_EQ(stage.clipper.lowerCeiling, -12.0f);
    EXPECT_EQ(stage.clipper.upperKneeStart, 0.0f);
    EXPECT_EQ(stage.clipper.lowerKneeStart, 0.0f);
    for (const float gain : {stage.gainCurrent, stage.gainTarget, stage.gainBase, stage.gainFactor1,
                             stage.gainFactor2, stage.drive})
        EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(stage.poly[0], 0.2f);
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ(stage.poly[k], 0.0f);
    // With b0 = 1 and the rest 0 a section returns its input unchanged, which lets the
    // steady-level tests below leave these three filters out of their sums.
    for (const FirstOrderSection* f : {&stage.preFilter, &stage.postFilter, &stage.outputFilter})
    {
        EXPECT_EQ(f->b0, 1.0f);
        EXPECT_EQ(f->b1, 0.0f);
        EXPECT_EQ(f->a1, 0.0f);
    }
    EXPECT_EQ(stage.level, 0.0f);
}

// Voicing 5 expects the knee and lowpass of voicing 2, while the stage still reports the number 5.
// Voicing 1 is the uneven one, with ceilings of 16 and -12.
INSTANTIATE_TEST_SUITE_P(Voicings, SaturationVoicingTest,
                         testing::Values(VoicingCase{0, 0.7f, -0.7f, 1.3f, -1.3f, 34557.52, 1.42},
                                         VoicingCase{1, 0.0f, 0.0f, 16.0f, -12.0f, 34557.52, 1.42},
                                         VoicingCase{2, 1.5f, -1.5f, 1.7f, -1.7f, 50265.48, 1.7},
                                         VoicingCase{5, 1.5f, -1.5f, 1.7f, -1.7f, 50265.48, 1.7}));

TEST_P(SaturationVoicingTest, SetsTheKneeAndTheLowpass)
{
    const VoicingCase& c = GetParam();

    for (const float rate : {44100.0f, 96000.0f})
    {
        SaturationStage stage;
        stage.setSampleRate(rate);
        stage.setVoicing(c.voicing);

        EXPECT_EQ(stage.voicing, c.voicing);
        EXPECT_EQ(stage.clipper.type, Clipper::quadraticKnee);
        EXPECT_EQ(stage.clipper.upperKneeStart, c.upperKneeStart);
        EXPECT_EQ(stage.clipper.lowerKneeStart, c.lowerKneeStart);
        EXPECT_EQ(stage.clipper.upperCeiling, c.upperCeiling);
        EXPECT_EQ(stage.clipper.lowerCeiling, c.lowerCeiling);

        // Unity at DC, and 1/k at the digital frequency the bilinear transform maps w to.
        const BiquadSection& lp = stage.lowpass;
        EXPECT_EQ(lp.sampleRate, rate);
        // Feedback coefficients are added in this convention, so the DC gain has 1 - a1 - a2 below
        // the line, not 1 + a1 + a2.
        EXPECT_NEAR((lp.b0 + lp.b1 + lp.b2) / (1.0f - lp.a1 - lp.a2), 1.0f, 1.0e-4f);
        // The bilinear transform bends frequencies downward: at 44100, 5500 Hz lands at about 5242
        // Hz. Measuring at 5500 Hz itself would miss the 1 / damping point.
        const double corner = rate / M_PI * std::atan(c.w / (2.0 * rate));
        EXPECT_NEAR(lp.magnitudeAt((float)corner), 1.0 / c.damping, 2.0e-3);
        EXPECT_LT(lp.magnitudeAt(0.49f * rate), 0.1f);
    }
}

TEST(SaturationStageTest, SampleRateReachesEveryFilter)
{
    SaturationStage stage;
    // Taken at the default rate. Doubling the rate halves the corner as a fraction of it, so b0
    // must shrink; no setVoicing() call follows, so setSampleRate() has to redo the lowpass
    // itself.
    const float b0At44k = stage.lowpass.b0;

    stage.setSampleRate(88200.0f);

    EXPECT_EQ(stage.sampleRate, 88200.0f);
    EXPECT_EQ(stage.preFilter.sampleRate, 88200.0f);
    EXPECT_EQ(stage.postFilter.sampleRate, 88200.0f);
    EXPECT_EQ(stage.outputFilter.sampleRate, 88200.0f);
    EXPECT_LT(stage.lowpass.b0, b0At44k);
}

TEST(SaturationStageTest, SteadyLevelsGiveTheVoicingsSideSignal)
{
    // A constant passes the lowpass unchanged, so the side signal is the curve of it.
    struct Case
    {
        int voicing;
        float input, output;
    };
    // The last case shows the order of steps in voicing 2: 3.0 is clipped to 1.7 first and the
    // square is taken of that, giving 2.278. Squaring the unclipped input would add 1.8 instead of
    // 0.578.
    const Case cases[] = {
        {1, 0.5f, 0.5f - 0.25f / 64.0f},   // curve(t) - t = -t^2 / (4 x 16)
        {1, -0.5f, -0.5f + 0.25f / 48.0f}, // and +t^2 / (4 x 12) below zero
        {0, 0.5f, 0.5f + 0.25f * 0.2f},    // x + t^2 c0
        {2, 0.5f, 0.5f + 0.25f * 0.2f},    // clip(x) + t^2 c0
        {2, 3.0f, 1.7f + 1.7f * 1.7f * 0.2f},
    };

    for (const Case& c : cases)
    {
        SaturationStage stage;
        stage.setVoicing(c.voicing);
        EXPECT_NEAR(settle(stage, c.input), c.output, 1.0e-4f) << c.voicing << " " << c.input;
    }
}

TEST(SaturationStageTest, HigherPolynomialTermsShapeVoicingTwoOnly)
{
    SaturationStage two, zero;
    two.setVoicing(2);
    zero.setVoicing(0);
    for (SaturationStage* stage : {&two, &zero})
        stage->setPolynomial(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

    // Only c3 is set, so the added term is x^2 times x^3: 0.25 x 0.125 = 0.03125. Voicing 0 uses
    // c0 alone, which is 0 here, and so returns its input.
    EXPECT_NEAR(settle(two, 0.5f), 0.5f + 0.25f * 0.125f, 1.0e-4f);
    EXPECT_NEAR(settle(zero, 0.5f), 0.5f, 1.0e-5f);
}

TEST(SaturationStageTest, GainGlidesAndSnapsToZero)
{
    SaturationStage stage;
    stage.gainTarget = 0.0f;
    SampleBlock io, scratch[2];

    // Filled once only: later blocks process the previous output, which does no harm because just
    // the gain is checked.
    std::fill(io.data, io.data + blockSize, 0.5f);
    stage.process(io, scratch);
    // Each block leaves 0.92 of the distance to the target.
    EXPECT_FLOAT_EQ(stage.gainCurrent, 0.92f);

    int blocks = 1;
    while (stage.gainCurrent != 0.0f && blocks < 1000)
    {
        stage.process(io, scratch);
        ++blocks;
    }
    EXPECT_EQ(stage.gainCurrent, 0.0f);
    // The bound proves the snap: by multiplication alone the gain would still be about 6e-8 after
    // 199 blocks. The limit of 1000 in the loop keeps a missing snap from running on for long.
    EXPECT_LT(blocks, 200);
}

TEST(SaturationStageTest, LevelFollowsTheSideSignalPeak)
{
    // Steady side signal p: level = (p / 2 + level) f settles at (p / 2) f / (1 - f).
    for (const auto& [rate, fall] : {std::pair{44100.0f, 0.995f}, {96000.0f, 0.9978f}})
    {
        SaturationStage stage;
        stage.setSampleRate(rate);
        stage.setVoicing(0);
        settle(stage, 0.5f, true, 20000);
        // The input 0.5 gives p = 0.25 x 0.2 = 0.05, so p / 2 is 0.025 and the level settles at
        // 4.975 at 44100 and about 11.34 at 96000. Blocks are shorter at the higher rate, so each
        // one keeps more.
        EXPECT_NEAR(stage.level, 0.025f * fall / (1.0f - fall), 0.01f) << rate;

        // Here the fall is 0.98 per call at both rates, and a tiny level becomes exactly zero
        // instead of fading on.
        stage.level = 1.0f;
        stage.decayLevel();
        EXPECT_FLOAT_EQ(stage.level, 0.98f);
        stage.level = 1.0e-7f;
        stage.decayLevel();
        EXPECT_EQ(stage.level, 0.0f);
    }
}

TEST(SaturationStageTest, CopySettingsTakesCoefficientsNotHistories)
{
    SaturationStage source, copy;
    source.setSampleRate(48000.0f);
    source.setVoicing(2);
    source.setPolynomial(0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    source.preFilter.setHighpass(100.0f);
    source.drive = 3.0f;
    source.gainTarget = 2.0f;
    source.lowpass.x1 = 0.7f;
    // The copy's own factors survive the call. Its base gain comes from the source's target, so
    // its new target is 2.0 x 0.5 x 3.0 = 3.0.
    copy.gainFactor1 = 0.5f;
    copy.gainFactor2 = 3.0f;

    copy.copySettings(source);

    EXPECT_EQ(copy.sampleRate, 48000.0f);
    EXPECT_EQ(copy.voicing, 2);
    EXPECT_EQ(copy.clipper.upperCeiling, 1.7f);
    EXPECT_EQ(copy.poly[5], 0.6f);
    EXPECT_EQ(copy.preFilter.b0, source.preFilter.b0);
    EXPECT_EQ(copy.preFilter.a1, source.preFilter.a1);
    EXPECT_EQ(copy.lowpass.b0, source.lowpass.b0);
    EXPECT_EQ(copy.lowpass.a2, source.lowpass.a2);
    EXPECT_EQ(copy.lowpass.x1, 0.0f);
    EXPECT_EQ(copy.drive, 3.0f);
    EXPECT_EQ(copy.gainBase, 2.0f);
    EXPECT_EQ(copy.gainTarget, 3.0f);
}

TEST(SaturationStageTest, ResetClearsHistoriesAndLevel)
{
    SaturationStage stage;
    stage.setVoicing(0);
    // A measured run first lifts the level and fills the lowpass histories, so the zeros below
    // can't be left over from construction.
    settle(stage, 0.8f, true);

    stage.reset();

    EXPECT_EQ(stage.level, 0.0f);
    EXPECT_EQ(stage.lowpass.x1, 0.0f);
    EXPECT_EQ(stage.lowpass.y2, 0.0f);
    EXPECT_EQ(stage.preFilter.x1, 0.0f);
    EXPECT_EQ(stage.postFilter.y1, 0.0f);
    EXPECT_EQ(stage.outputFilter.x1, 0.0f);
}

TEST(SaturationStageTest, TwoStagesAtOnceGiveWhatEachGivesAlone)
{
    // Every voicing, two channels with different signals and drives: the pair's outputs and
    // side signals are those of two single runs, bit for bit.
    for (int voicing : {0, 1, 2})
    {
        SaturationStage together[2], alone[2];
        for (auto* stages : {together, alone})
            for (int c = 0; c < 2; ++c)
            {
                stages[c].setVoicing(voicing);
                stages[c].setPolynomial(0.25f, 0.1f, 0.05f, 0.02f, 0.01f, 0.005f);
                stages[c].preFilter.setHighpass(12.0f);
                stages[c].postFilter.setHighShelf(4000.0f, 0.9f);
                stages[c].outputFilter.setLowShelf(80.0f, 1.07f);
                stages[c].drive = c == 0 ? 2.0f : 5.0f;
            }

        // Several blocks in a row, so histories handed over from one block to the next are
        // compared too; the sine's index runs on across them.
        for (int block = 0; block < 4; ++block)
        {
            SampleBlock io[2], ioAlone[2], scratch[2], scratchAlone[2];
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    io[c].data[i] = ioAlone[c].data[i] =
                        0.8f * std::sin(0.1f * (float)(c + 1) * (float)(blockSize * block + i));

            // The paired call leaves the side signal of stage c in scratch[c], while a single run
            // leaves its own in scratchAlone[0]. That is why each channel is compared before the
            // next single run overwrites it.
            SaturationStage::processTwo(together[0], io[0], together[1], io[1], scratch);
            for (int c = 0; c < 2; ++c)
            {
                alone[c].process(ioAlone[c], scratchAlone);
                for (int i = 0; i < blockSize; ++i)
                {
                    ASSERT_EQ(io[c].data[i], ioAlone[c].data[i]) << voicing << " " << c;
                    ASSERT_EQ(scratch[c].data[i], scratchAlone[0].data[i]) << voicing << " " << c;
                }
            }
        }
    }
}
