#include "dsp/models/echo/HeadSection.h"

#include "dsp/core/BlockOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr float sampleRate = 44100.0f;
constexpr int blocksPerSecond = 1378;

class HeadSectionTest : public ::testing::Test
{
protected:
    HeadSectionTest()
    {
        section.prepare(sampleRate);
        section.reset();
        blockFill(in, blockFillZeros);
        blockFill(feedback, blockFillZeros);
    }

    /** Processes one block of in; keeps the section's own feedback unless feedbackIn is given. */
    void processBlock(bool active = true, const SampleBlock* feedbackIn = nullptr)
    {
        if (feedbackIn != nullptr)
            blockCopy(feedback, *feedbackIn);
        section.process(out, in, feedback, active, -1000.0f, -1000.0f);
    }

    void fillSine(SampleBlock& block, int blockIndex, float amplitude)
    {
        for (int i = 0; i < SampleBlock::numSamples; ++i)
            block.data[i] =
                amplitude * std::sin(0.142476f * static_cast<float>(blockIndex * 32 + i)); // 1 kHz
    }

    HeadSection section;
    SampleBlock in, out, feedback;
};

TEST_F(HeadSectionTest, FirstFourBlocksRecordSilence)
{
    blockFill(in, blockFillOnes);

    for (int block = 0; block < 4; ++block)
    {
        processBlock();
        EXPECT_LT(section.getMeterReading(), 1.0e-6f) << "block " << block;
    }

    processBlock();
    EXPECT_GT(section.getMeterReading(), 1.0e-3f);
}

class HeadSectionMeter : public HeadSectionTest, public ::testing::WithParamInterface<float>
{
};

TEST_P(HeadSectionMeter, ReadsThePeakOfTheRecordSignal)
{
    const float amplitude = GetParam();

    for (int block = 0; block < blocksPerSecond / 2; ++block)
    {
        fillSine(in, block, amplitude);
        processBlock();
    }

    // PPM gain 5.2 times the input gain of -14 dB, after the 132 Hz input high-pass.
    const float highpassAt1k = 1.0f / std::sqrt(1.0f + (132.0f / 1000.0f) * (132.0f / 1000.0f));
    const float expected = std::min(1.0f, 5.2f * 0.19952624f * amplitude * highpassAt1k);
    EXPECT_NEAR(section.getMeterReading(), expected, 0.03f * expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, HeadSectionMeter,
                         ::testing::Values(0.05f, 0.2f, 0.5f, 0.9f, 1.5f));

struct RoutingCase
{
    std::string name;
    int selector;
    int playHeads, recHeads;
    float feedbackPerOutput; // feedback = this x out in every block
};

class HeadSectionRouting : public HeadSectionTest, public ::testing::WithParamInterface<RoutingCase>
{
};

TEST_P(HeadSectionRouting, FeedbackHeadsAreScaledByTheirCount)
{
    const auto& c = GetParam();
    section.setTimeSeconds(0.1f);
    section.selector = c.selector;
    section.playHeads = c.playHeads;
    section.recHeads = c.recHeads;
    section.feedbackGainTarget = 0.5f;

    float loudestOutput = 0.0f;
    for (int block = 0; block < blocksPerSecond / 2; ++block)
    {
        if (block < 20)
            fillSine(in, block, 0.3f);
        else
            blockFill(in, blockFillZeros);

        processBlock();
        loudestOutput = std::max(loudestOutput, blockPeak(out.data));

        for (int i = 0; i < SampleBlock::numSamples; ++i)
            ASSERT_NEAR(feedback.data[i], c.feedbackPerOutput * out.data[i], 1.0e-6f)
                << "block " << block;
    }

    EXPECT_GT(loudestOutput, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Selectors, HeadSectionRouting,
    ::testing::Values(RoutingCase{"echo_silent_feedback", HeadSection::echo, 15, 15, 0.0f},
                      RoutingCase{"rep_one_head", HeadSection::repeat, 8, 8, 1.0f},
                      RoutingCase{"rep_two_heads", HeadSection::repeat, 9, 9, 0.55f},
                      RoutingCase{"rep_three_heads", HeadSection::repeat, 7, 7, 0.4f},
                      RoutingCase{"swell_four_heads", HeadSection::swell, 0, 15, 0.3f}),
    [](const auto& info) { return info.param.name; });

TEST_F(HeadSectionTest, TimeJumpsAreSlewLimitedThreeTimesFasterDown)
{
    const float slewStep = 32.0f / sampleRate;
    section.setTimeSeconds(0.07f);
    processBlock();
    section.setTimeSeconds(1.3f);

    const auto followJump = [&](float expectedStep, int numBlocks)
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            float before[HeadSection::numHeads];
            for (int k = 0; k < HeadSection::numHeads; ++k)
                before[k] = section.getHeadTime(k);

            processBlock();

            for (int k = 0; k < HeadSection::numHeads; ++k)
                EXPECT_NEAR(section.getHeadTime(k) - before[k], expectedStep, 1.0e-6f)
                    << "head " << k << " block " << block;
        }
    };

    followJump(slewStep, 20); // 14.5 ms up
    section.setTimeSeconds(0.07f);
    followJump(-3.0f * slewStep, 6); // 13 ms down
}

TEST_F(HeadSectionTest, SwitchedOffRecordsAThirdOfTheFeedbackAndNoHum)
{
    SampleBlock loudFeedback;
    const auto meterWithFeedback = [&](bool active)
    {
        HeadSection fresh;
        fresh.prepare(sampleRate);
        fresh.reset();
        for (int block = 0; block < blocksPerSecond / 2; ++block)
        {
            fillSine(loudFeedback, block, 0.1f);
            blockCopy(feedback, loudFeedback);
            fresh.process(out, in, feedback, active, -1000.0f, -1000.0f);
        }
        return fresh.getMeterReading();
    };

    EXPECT_NEAR(meterWithFeedback(true) / meterWithFeedback(false), 3.0f, 0.05f);

    section.setTimeSeconds(0.07f);
    section.humLevel = 0.04f;
    float loudest = 0.0f;
    for (int block = 0; block < blocksPerSecond / 2; ++block)
    {
        processBlock(false);
        loudest = std::max(loudest, blockPeak(out.data));
    }
    EXPECT_EQ(loudest, 0.0f);

    for (int block = 0; block < blocksPerSecond / 2; ++block)
    {
        processBlock(true);
        loudest = std::max(loudest, blockPeak(out.data));
    }
    EXPECT_GT(loudest, 1.0e-3f);
}
} // namespace
