/*
 * Checks an envelope follower that turns blocks of one or two channels into a smoothed magnitude
 * with separate attack and release times. A helper feeds a long signal through it block by block,
 * and the follower's state carries over from one block to the next. The tests compare coefficients
 * with their formulas, step responses with the time constants, and look at the state after tiny,
 * NaN and infinite input. The last test runs two followers together and demands the same results
 * as from two separate ones.
 */
#include "dsp/dynamics/EnvelopeFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;

/** Runs left (and right) through the follower; returns the envelope per sample. */
std::vector<float> follow(EnvelopeFollower& follower, const std::vector<float>& left,
                          const std::vector<float>& right = {})
{
    // Starts at zero, and only whole blocks are processed: samples after the last full block keep
    // the value 0. Tests that look at back() therefore use lengths that are multiples of 32.
    std::vector<float> envelope(left.size());
    SampleBlock in[2], out;

    for (size_t start = 0; start + blockSize <= left.size(); start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            in[0].data[i] = left[start + (size_t)i];
            in[1].data[i] = right.empty() ? 0.0f : right[start + (size_t)i];
        }
        follower.processBlock(out, in);
        std::copy(out.data, out.data + blockSize, envelope.begin() + (long)start);
    }

    return envelope;
}
} // namespace

TEST(EnvelopeFollowerTest, InitComputesTheDefaultCoefficients)
{
    EnvelopeFollower follower;

    EXPECT_EQ(follower.sampleRate, 44100.0f);
    EXPECT_EQ(follower.smoothLowpass.sampleRate, 44100.0f);
    EXPECT_EQ(follower.blockLowpass.sampleRate, 44100.0f / 32.0f);
    EXPECT_EQ(follower.channels, 1);
    EXPECT_EQ(follower.attackTime, 0.001f);
    EXPECT_EQ(follower.releaseTime, 0.1f);
    EXPECT_EQ(follower.holdSamples, 0);
    // A coefficient is 1 - 2.7185^(-n / (time * rate)), with n = 1 per sample and n = 32 per
    // block. The attack of 0.001 s is 44.1 samples, the release of 0.1 s is 4410. The expectations
    // use the base 2.7185 as well, because the tolerances are tight.
    EXPECT_NEAR(follower.attackCoef, 1.0f - std::pow(2.7185f, -1.0f / 44.1f), 1e-7f);
    EXPECT_NEAR(follower.attackCoefBlock, 1.0f - std::pow(2.7185f, -32.0f / 44.1f), 1e-6f);
    EXPECT_NEAR(follower.releaseCoef, 1.0f - std::pow(2.7185f, -1.0f / 4410.0f), 1e-9f);
    EXPECT_NEAR(follower.releaseCoefBlock, 1.0f - std::pow(2.7185f, -32.0f / 4410.0f), 1e-7f);

    // The low-passes have a time constant of 2.5 attack times over 2 pi. Their b0 is w / (2 fs +
    // w), with 2 fs = 88200 at the sample rate and 2 * 1378.125 = 2756.25 at the block rate.
    const double w = 2.0 * M_PI / (2.5 * 0.001);
    EXPECT_NEAR(follower.smoothLowpass.b0, w / (88200.0 + w), 1e-6);
    EXPECT_NEAR(follower.blockLowpass.b0, w / (2756.25 + w), 1e-6);
    EXPECT_EQ(follower.blockLowpass.b0, follower.blockLowpass.b1);
}

TEST(EnvelopeFollowerTest, FollowsAStepWithItsTimeConstants)
{
    // After one time constant the envelope has moved 1 - 1/2.7185 of the way.
    EnvelopeFollower follower;
    follower.setAttack(0.01f);
    follower.setRelease(0.1f);
    std::vector<float> signal(44100, 0.0f);
    // The fall comes at sample 22050, two samples into a block, so the change from attack to
    // release happens inside a block.
    std::fill(signal.begin(), signal.begin() + 22050, 0.5f);

    const auto envelope = follow(follower, signal);

    // An attack of 0.01 s is 441 samples, so index 440 is one time constant in, at about 0.316.
    // The release takes 4410 samples to reach about 0.184.
    EXPECT_NEAR(envelope[440], 0.5f * (1.0f - 1.0f / 2.7185f), 0.002f);
    EXPECT_NEAR(envelope[22049], 0.5f, 1.0e-4f);
    EXPECT_NEAR(envelope[22049 + 4410], 0.5f / 2.7185f, 0.002f);
}

TEST(EnvelopeFollowerTest, ZeroAttackJumpsToEveryRisingSample)
{
    EnvelopeFollower follower;
    follower.setAttack(0.0f);
    // Without attack time the envelope takes over a louder sample completely, and both low-passes
    // turn into a plain wire.
    EXPECT_EQ(follower.attackCoef, 1.0f);
    EXPECT_EQ(follower.attackCoefBlock, 1.0f);
    EXPECT_EQ(follower.smoothLowpass.b0, 1.0f);
    EXPECT_EQ(follower.smoothLowpass.b1, 0.0f);
    EXPECT_EQ(follower.blockLowpass.a1, 0.0f);

    std::vector<float> rising(64);
    // The sign alternates while the magnitude n / 64 keeps rising, so the release does not come
    // into play and the result must equal the magnitude exactly.
    for (size_t n = 0; n < rising.size(); ++n)
        rising[n] = (n % 2 == 0 ? 1.0f : -1.0f) * (float)n / 64.0f;

    const auto envelope = follow(follower, rising);

    for (size_t n = 0; n < rising.size(); ++n)
        EXPECT_EQ(envelope[n], std::abs(rising[n])) << n;
}

TEST(EnvelopeFollowerTest, StereoFollowsTheMeanMagnitude)
{
    EnvelopeFollower follower;
    follower.prepare(2, 48000.0f);
    follower.setAttack(0.0f);

    const auto envelope =
        follow(follower, std::vector<float>(32, 0.6f), std::vector<float>(32, -0.2f));

    // The channels are rectified before averaging: (0.6 + 0.2) / 2 = 0.4, while the mean of the
    // signed values would be 0.2.
    EXPECT_FLOAT_EQ(envelope.back(), 0.4f);
}

TEST(EnvelopeFollowerTest, TinyEnvelopeBecomesZeroAfterTheBlock)
{
    // The two start values lie on either side of the floor below which the stored envelope is
    // cleared.
    const std::pair<float, bool> cases[] = {{5.0e-9f, true}, {2.0e-8f, false}};

    for (const auto& [start, flushed] : cases)
    {
        EnvelopeFollower follower;
        follower.setRelease(1000.0f); // falls by far less than 1 % over a block
        follower.envelope = start;

        const auto envelope = follow(follower, std::vector<float>(32, 0.0f));

        // The block's last output is still above zero even when the state is cleared, so the
        // clearing happens after the samples are written.
        EXPECT_GT(envelope.back(), 0.0f);
        EXPECT_EQ(follower.envelope == 0.0f, flushed) << start;
    }
}

TEST(EnvelopeFollowerTest, PrepareRecomputesFromTheStoredTimes)
{
    EnvelopeFollower follower;
    follower.setAttack(0.005f);
    follower.setRelease(0.2f);
    follower.setHold(0.05f);
    EXPECT_EQ(follower.holdSamples, 2205);

    // The times are kept in seconds, and a new rate changes every count derived from them: 0.05 s
    // of hold grows from 2205 to 4800 samples, the attack becomes 480 and the release 19200
    // samples.
    follower.prepare(1, 96000.0f);

    EXPECT_EQ(follower.blockLowpass.sampleRate, 3000.0f);
    EXPECT_EQ(follower.holdSamples, 4800);
    EXPECT_NEAR(follower.attackCoef, 1.0f - std::pow(2.7185f, -1.0f / 480.0f), 1e-8f);
    EXPECT_NEAR(follower.releaseCoef, 1.0f - std::pow(2.7185f, -1.0f / 19200.0f), 1e-9f);
}

TEST(EnvelopeFollowerTest, ResetClearsTheState)
{
    EnvelopeFollower follower;
    follow(follower, std::vector<float>(320, 1.0f));
    // Set by hand so that the checks after the reset do not pass merely because processing had
    // left these at zero.
    follower.smoothLowpass.x1 = follower.blockLowpass.y1 = 0.5f;
    follower.holdCounter = 12;

    follower.reset();

    EXPECT_EQ(follower.envelope, 0.0f);
    EXPECT_EQ(follower.holdCounter, 0);
    EXPECT_EQ(follower.smoothLowpass.x1, 0.0f);
    EXPECT_EQ(follower.blockLowpass.y1, 0.0f);
}

TEST(EnvelopeFollowerTest, NonFiniteValuesNeverStayInTheEnvelope)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    EnvelopeFollower follower;
    const float attackCoef = follower.attackCoef, releaseCoef = follower.releaseCoef;

    // Setters ignore NaN, infinities and negative times, so the coefficients from the defaults
    // remain.
    for (const float bad : {nan, inf, -inf, -1.0f})
    {
        follower.setAttack(bad);
        follower.setRelease(bad);
        follower.setHold(bad);
    }
    EXPECT_EQ(follower.attackCoef, attackCoef);
    EXPECT_EQ(follower.releaseCoef, releaseCoef);
    EXPECT_EQ(follower.holdSamples, 0);

    for (const float bad : {nan, inf})
    {
        std::vector<float> signal(32, 0.25f);
        signal[10] = bad;
        follow(follower, signal);
        // One bad sample spoils the rest of its block, but the stored envelope is zero at the
        // block's end, so the next block starts from a finite state.
        EXPECT_EQ(follower.envelope, 0.0f) << bad;

        // 4416 samples are 138 whole blocks and about 100 attack times, ample to climb back to
        // 0.25.
        const auto recovered = follow(follower, std::vector<float>(4416, 0.25f));
        EXPECT_NEAR(recovered.back(), 0.25f, 1.0e-3f);
    }
}

TEST(EnvelopeFollowerTest, TwoInLanesEqualEachAlone)
{
    // Channel counts, times and signals that differ between the two, bursts that rise and fall
    // across block edges, a NaN and an envelope that sinks below the floor.
    constexpr int numBlocks = 500;
    const auto signal = [](int channel, int n)
    {
        // The NaNs reach the first follower in block 156 and the second, which reads 300 samples
        // ahead, in block 147. Each pair lane thus meets a NaN while the other one is finite.
        if (n == 5000 + 7 * channel)
            return std::numeric_limits<float>::quiet_NaN();
        if (n > 9000)
            return 0.0f;
        // A channel is loud for 700 samples out of 2100. As 700 is not a multiple of 32, the level
        // mostly changes inside a block.
        const float burst = (n / 700 + channel) % 3 == 0 ? 1.0f : 0.02f;
        return burst * std::sin(0.05f * static_cast<float>(n) * static_cast<float>(channel + 1));
    };

    for (const int firstChannels : {1, 2})
        for (const int secondChannels : {1, 2})
        {
            EnvelopeFollower pairFirst, pairSecond, singleFirst, singleSecond;
            for (auto* follower : {&pairFirst, &singleFirst})
            {
                // The times may be set before prepare, which recomputes the coefficients for the
                // new rate from them.
                follower->setAttack(0.002f);
                follower->setRelease(0.005f);
                follower->prepare(firstChannels, 48000.0f);
            }
            for (auto* follower : {&pairSecond, &singleSecond})
            {
                // Different times from the first pair, including the zero attack, so that swapped
                // or shared coefficients between the lanes would show up.
                follower->setAttack(0.0f);
                follower->setRelease(0.2f);
                follower->prepare(secondChannels, 48000.0f);
            }

            SampleBlock first[2], second[2];
            SampleBlock pairFirstOut, pairSecondOut, singleFirstOut, singleSecondOut;

            for (int block = 0; block < numBlocks; ++block)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const int n = block * blockSize + i;
                    for (int c = 0; c < 2; ++c)
                    {
                        first[c].data[i] = signal(c, n);
                        second[c].data[i] = 0.5f * signal(c + 2, n + 300);
                    }
                }

                EnvelopeFollower::processTwoBlocks(pairFirst, pairFirstOut, first, pairSecond,
                                                   pairSecondOut, second);
                singleFirst.processBlock(singleFirstOut, first);
                singleSecond.processBlock(singleSecondOut, second);

                // Equal, or NaN in both (the block the NaN comes in).
                const auto same = [](float a, float b) { return a == b || (a != a && b != b); };
                for (int i = 0; i < blockSize; ++i)
                {
                    ASSERT_TRUE(same(pairFirstOut.data[i], singleFirstOut.data[i]))
                        << block << " " << i;
                    ASSERT_TRUE(same(pairSecondOut.data[i], singleSecondOut.data[i]))
                        << block << " " << i;
                }
                // The stored state must match exactly as well, since a small difference would
                // carry on into later blocks. NaN would fail this comparison, so it must be gone
                // by the block's end.
                ASSERT_EQ(pairFirst.envelope, singleFirst.envelope) << block;
                ASSERT_EQ(pairSecond.envelope, singleSecond.envelope) << block;
            }
            // With a release of 240 samples, the 7000 or so silent samples at the end bring the
            // first envelope far below the floor. The second one releases over 9600 samples and is
            // still falling, so it is not checked here.
            EXPECT_EQ(pairFirst.envelope, 0.0f);
        }
}
