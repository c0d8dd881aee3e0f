/*
 * Drives a HeadSection directly in blocks of 32 samples and checks its meter, head routing, time
 * slewing, on/off behaviour and the paired processing of two sections. The fixture prepares and
 * resets one section and holds its input, output and feedback blocks. The feedback block makes the
 * loop: process reads it and leaves the next feedback in it, so a test that calls process again
 * without touching it closes the loop.
 */
#include "dsp/models/echo/HeadSection.h"

#include "dsp/core/BlockOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace
{
constexpr float sampleRate = 44100.0f;
// 44100 / 32 = 1378.125, rounded down. A loop to blocksPerSecond / 2 runs 689 blocks, about half a
// second.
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
        // Copied rather than passed on, because process overwrites the feedback block it is given.
        if (feedbackIn != nullptr)
            blockCopy(feedback, *feedbackIn);
        section.process(out, in, feedback, active, -1000.0f, -1000.0f);
    }

    void fillSine(SampleBlock& block, int blockIndex, float amplitude)
    {
        // The phase comes from the running sample number, so block 1 continues at sample 32 and
        // the sine has no step at block borders, which would disturb a peak reading.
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

    // Four blocks are 128 samples. Even a constant full-scale input must leave the meter at rest
    // during them, and the fifth block must show it.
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
    // Amplitude 0.5 gives 5.2 * 0.1995 * 0.5 * 0.991 = 0.514. Amplitude 1.5 would give 1.54, so
    // that case checks the ceiling of 1.
    const float expected = std::min(1.0f, 5.2f * 0.19952624f * amplitude * highpassAt1k);
    EXPECT_NEAR(section.getMeterReading(), expected, 0.03f * expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, HeadSectionMeter,
                         ::testing::Values(0.05f, 0.2f, 0.5f, 0.9f, 1.5f));

// One selector with its head switches. playHeads and recHeads are bit masks with one bit per head:
// 8 is a single head, 9 is two, 7 is three and 15 is all four.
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
        // The burst lasts 20 * 32 = 640 samples, about 14.5 ms. After it, what comes out can only
        // be the delayed burst and its repeats.
        if (block < 20)
            fillSine(in, block, 0.3f);
        else
            blockFill(in, blockFillZeros);

        processBlock();
        loudestOutput = std::max(loudestOutput, blockPeak(out.data));

        // process leaves the feedback in proportion to the output of the same block. The factor
        // depends on the number of feeding heads, and the feedback gain of 0.5 set above is not
        // part of it.
        for (int i = 0; i < SampleBlock::numSamples; ++i)
            ASSERT_NEAR(feedback.data[i], c.feedbackPerOutput * out.data[i], 1.0e-6f)
                << "block " << block;
    }

    EXPECT_GT(loudestOutput, 0.05f);
}

// The swell case has no play head on, yet it must still pass the loudness check below the loop, so
// its sound comes from the record heads.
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
    // The time covered by one block, 32 / 44100 = 0.726 ms. A head may move up by this much per
    // block and down by three times as much.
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

    // The climb totals 20 * 0.726 = 14.5 ms and the descent 6 * 2.18 = 13.1 ms. No head gets back
    // to its starting time, so each step measured can be a full one.
    followJump(slewStep, 20); // 14.5 ms up
    section.setTimeSeconds(0.07f);
    followJump(-3.0f * slewStep, 6); // 13 ms down
}

TEST_F(HeadSectionTest, SwitchedOffRecordsAThirdOfTheFeedbackAndNoHum)
{
    SampleBlock loudFeedback;
    const auto meterWithFeedback = [&](bool active)
    {
        // A new section for each reading keeps the two measurements independent. The input block
        // is still zero from the fixture, so the meter sees the feedback alone.
        HeadSection fresh;
        fresh.prepare(sampleRate);
        fresh.reset();
        for (int block = 0; block < blocksPerSecond / 2; ++block)
        {
            fillSine(loudFeedback, block, 0.1f);
            // Refilled before each call because process has overwritten it. Otherwise the
            // section's own feedback would replace the test sine after one block.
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
    // Exact zero is meant: a hum that is merely very quiet while switched off fails. The same
    // section must then hum once it is active.
    EXPECT_EQ(loudest, 0.0f);

    for (int block = 0; block < blocksPerSecond / 2; ++block)
    {
        processBlock(true);
        loudest = std::max(loudest, blockPeak(out.data));
    }
    EXPECT_GT(loudest, 1.0e-3f);
}
// Side by side, each section sounds as it does alone, also while one of them is still muted at
// its start and the other is not.
TEST_F(HeadSectionTest, TwoSectionsSideBySideSoundAsEachAlone)
{
    HeadSection alone[2], paired[2];
    SampleBlock inputs[2], aloneOut[2], aloneFeedback[2], pairedOut[2], pairedFeedback[2];
    std::minstd_rand random(3);
    std::uniform_real_distribution<float> noise(-0.8f, 0.8f);

    for (int c = 0; c < 2; ++c)
    {
        for (auto* section : {&alone[c], &paired[c]})
        {
            section->prepare(sampleRate);
            section->reset();
            section->setTimeSeconds(c == 0 ? 0.07f : 0.09f);
            section->feedbackGainTarget = 0.9f;
            section->selector = HeadSection::swell;
            section->recHeads = 15;
            // The sections differ in time and hum level, so exchanging any of that between the two
            // lanes would change the output.
            section->humLevel = 0.02f * static_cast<float>(c + 1);
        }
        blockFill(aloneFeedback[c], blockFillZeros);
        blockFill(pairedFeedback[c], blockFillZeros);
    }

    const auto run = [&](int c, SampleBlock* out, SampleBlock* feedback, HeadSection* sections)
    { sections[c].process(out[c], inputs[c], feedback[c], true, -1000.0f, -1000.0f); };

    for (int block = 0; block < blocksPerSecond / 4; ++block)
    {
        // The input stops early; the feedback carries noise in throughout. A muted section
        // ignores its feedback: alone, the second gets none while it is muted.
        const bool secondMuted = block >= 2 && block < 6;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < SampleBlock::numSamples; ++i)
            {
                inputs[c].data[i] = block < 60 ? noise(random) : 0.0f;
                const float added = 0.1f * noise(random);
                // Both variants get the same noise value on top of the feedback process left
                // there. Only the muted second section differs: its lone copy gets zero while the
                // paired one gets noise, and equal results show that the noise was ignored.
                pairedFeedback[c].data[i] += added;
                aloneFeedback[c].data[i] =
                    c == 1 && secondMuted ? 0.0f : aloneFeedback[c].data[i] + added;
            }

        // The second section joins two blocks late, so it is muted while the first is not.
        if (block < 2)
        {
            run(0, aloneOut, aloneFeedback, alone);
            run(0, pairedOut, pairedFeedback, paired);
            continue;
        }

        run(0, aloneOut, aloneFeedback, alone);
        run(1, aloneOut, aloneFeedback, alone);
        // Each section brings its own output, input, feedback and pair of trailing values, while
        // the final flag holds for both.
        HeadSection::processTwo(
            paired[0], paired[1],
            {pairedOut[0], inputs[0], pairedFeedback[0], -1000.0f, -1000.0f},
            {pairedOut[1], inputs[1], pairedFeedback[1], -1000.0f, -1000.0f}, true);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < SampleBlock::numSamples; ++i)
            {
                ASSERT_EQ(pairedOut[c].data[i], aloneOut[c].data[i]) << "block " << block;
                ASSERT_EQ(pairedFeedback[c].data[i], aloneFeedback[c].data[i]) << "block " << block;
            }
    }

    // Equality would also hold for two silent sections, so the second one must be audible.
    EXPECT_GT(blockPeak(aloneOut[1].data), 1.0e-3f);
}
} // namespace
