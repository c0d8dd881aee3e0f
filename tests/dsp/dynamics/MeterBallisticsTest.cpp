/*
 * Checks a level meter that works in two steps: a peak follower moves an envelope toward gain x
 * magnitude sample by sample, and a first-order smoother turns that envelope into one reading per
 * block. The helpers describe signals as functions of a running sample index, and feed() carries
 * that index across block borders. Envelope and smoother histories persist in the meter, so tests
 * apply their settings before feeding, and use separate meters wherever an earlier signal would
 * disturb the result.
 */
#include "dsp/dynamics/MeterBallistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;

/** Feeds seconds of signal(n) through the meter block by block; returns the last reading. */
float feed(MeterBallistics& meter, const std::function<float(int)>& signal, double seconds,
           double rate = 44100.0)
{
    // The cast drops a part block: 0.01 s at 44100 is 13.78 blocks of 32 samples, so 13 run. For
    // less than one block nothing runs and the result is 0.
    const int numBlocks = (int)(seconds * rate / blockSize);
    float reading = 0.0f;
    SampleBlock block;

    for (int k = 0; k < numBlocks; ++k)
    {
        for (int i = 0; i < blockSize; ++i)
            block.data[i] = signal(k * blockSize + i);
        reading = meter.processBlock(block.data);
    }

    return reading;
}

std::function<float(int)> sine(float amplitude, double frequency = 1000.0)
{
    // Captured by value, since the returned function outlives the parameters. The rate is fixed
    // here, whatever rate feed() is given.
    return [=](int n) { return amplitude * (float)std::sin(2.0 * M_PI * frequency * n / 44100.0); };
}

std::function<float(int)> constant(float value)
{
    return [=](int) { return value; };
}

std::function<float(int)> square(float amplitude)
{
    // A half period is 50 samples, not a multiple of the 32-sample block, so the sign also flips
    // inside blocks while the magnitude stays constant.
    return [=](int n) { return (n / 50) % 2 == 0 ? amplitude : -amplitude; };
}

struct LevelCase
{
    const char* name;
    int mode;
    // Empty keeps the default ceiling of 2.0. An optional is needed because 0 dB is a real
    // setting, which gives a ceiling of 1.0.
    std::optional<float> fullScaleDb;
    std::function<float(int)> signal;
    float lowest, highest; // of the settled reading
};

class MeterLevelTest : public testing::TestWithParam<LevelCase>
{
};
} // namespace

TEST(MeterBallisticsTest, InitComputesTheDefaultCoefficients)
{
    MeterBallistics meter;
    meter.init();

    EXPECT_EQ(meter.sampleRate, 44100.0f);
    EXPECT_EQ(meter.getBlockRate(), 1378.125f);
    EXPECT_EQ(meter.mode, MeterBallistics::vuMode);
    EXPECT_EQ(meter.attackTime, 0.023f);
    EXPECT_EQ(meter.releaseTime, 0.67f);
    EXPECT_EQ(meter.vuGain, 4.05f);
    EXPECT_EQ(meter.ppmGain, 5.2f);
    EXPECT_EQ(meter.ceiling, 2.0f);
    EXPECT_EQ(meter.inputGain, 1.0f);
    EXPECT_EQ(meter.reading, 1.0e-6f);
    EXPECT_NEAR(meter.attackCoef, 0.00098550f, 1.0e-8f);
    // One minus a float just below 1 comes in steps of 2^-24. The expected value is 568 such
    // steps; exact arithmetic would give about 0.0000338465, outside the tolerance.
    EXPECT_NEAR(meter.releaseCoef, 0.000033855f, 1.0e-9f);
    // The smoother steps once per block, so its bilinear formula uses the block rate: w = 2 pi /
    // (2.5 x 0.023) = 109.27 and b0 = w / (2 x 1378.125 + w) = 0.03813.
    EXPECT_NEAR(meter.smoother.b0, 0.038133632f, 1.0e-8f);
    EXPECT_EQ(meter.smoother.b0, meter.smoother.b1);
    EXPECT_NEAR(meter.smoother.a1, 0.92373276f, 1.0e-7f);
}

TEST(MeterBallisticsTest, FirstSilentBlockSitsOnTheFloor)
{
    MeterBallistics meter;
    const SampleBlock silence{};

    const float reading = meter.processBlock(silence.data);

    EXPECT_EQ(meter.envelope, 1.0e-6f);
    // The smoother starts from zero histories and passes only b0 of the first envelope value, so
    // this reading is about 3.8e-8, below the settled floor of 1.0e-6.
    EXPECT_NEAR(reading, 0.038133632f * 1.0e-6f, 1.0e-13f);
    EXPECT_EQ(meter.reading, reading);
}

// The full-scale cases show the ceiling only because the VU gain lifts the square to 4.05, above
// it: 12 dB gives 3.981, which still just limits. A setting of 13 dB would give 4.47 and never be
// reached.
INSTANTIATE_TEST_SUITE_P(
    Levels, MeterLevelTest,
    testing::Values(
        // A steady level settles at gain x level (the smoother has unity DC gain).
        LevelCase{"vuDc", MeterBallistics::vuMode, {}, constant(0.1f), 0.403f, 0.407f},
        LevelCase{"ppmDc", MeterBallistics::ppmMode, {}, constant(-0.1f), 0.518f, 0.522f},
        // A peak follower: a sine reads below gain x peak, far above its mean magnitude
        // (0.64 of the peak); the faster PPM attack gets closer.
        LevelCase{"vuSine", MeterBallistics::vuMode, {}, sine(0.1f), 0.85f * 0.405f, 0.405f},
        LevelCase{"ppmSine", MeterBallistics::ppmMode, {}, sine(0.1f), 0.97f * 0.52f, 0.52f},
        // The ceiling bounds the envelope: 2.0 by default, 10^(dB/20) after setFullScaleDb.
        LevelCase{"vuSquareAtCeiling", MeterBallistics::vuMode, {}, square(1.0f), 1.9999f, 2.0f},
        LevelCase{"vuSquareFullScale0", MeterBallistics::vuMode, 0.0f, square(1.0f), 0.9999f, 1.0f},
        LevelCase{"vuSquareFullScale12", MeterBallistics::vuMode, 12.0f, square(1.0f), 3.980f,
                  3.982f},
        LevelCase{
            "silenceFloor", MeterBallistics::ppmMode, {}, constant(0.0f), 0.999e-6f, 1.001e-6f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(MeterLevelTest, SteadySignalSettlesAtItsLevel)
{
    const LevelCase& c = GetParam();
    MeterBallistics meter;
    meter.setMode(c.mode);
    if (c.fullScaleDb)
        meter.setFullScaleDb(*c.fullScaleDb);

    const float reading = feed(meter, c.signal, 5.0);

    EXPECT_GE(reading, c.lowest);
    EXPECT_LE(reading, c.highest);
    EXPECT_LE(meter.envelope, meter.ceiling);
}

TEST(MeterBallisticsTest, PpmRisesFasterThanVu)
{
    MeterBallistics vu, ppm;
    ppm.setMode(MeterBallistics::ppmMode);

    // 10 ms of a tone: the PPM is nearly there, the VU far from it.
    const float vuReading = feed(vu, sine(0.1f), 0.01) / 0.405f;
    // Each reading is divided by its own gain x peak (5.2 x 0.1 here), so the two compare as
    // fractions of their final level despite different gains.
    const float ppmReading = feed(ppm, sine(0.1f), 0.01) / 0.52f;

    EXPECT_LT(vuReading, 0.5f);
    EXPECT_GT(ppmReading, 0.7f);
}

TEST(MeterBallisticsTest, StereoBlockFollowsTheMeanMagnitude)
{
    MeterBallistics meter;
    SampleBlock pair[2];
    for (int i = 0; i < blockSize; ++i)
    {
        // Opposite signs tell the candidates apart: the mean magnitude is (0.3 + 0.1) / 2 = 0.2,
        // the signed mean would be 0.1 and the larger channel 0.3.
        pair[0].data[i] = 0.3f;
        pair[1].data[i] = -0.1f;
    }

    float reading = 0.0f;
    for (int k = 0; k < 10000; ++k)
        reading = meter.processStereoBlock(pair);

    EXPECT_NEAR(reading, 4.05f * 0.2f, 0.002f);
}

TEST(MeterBallisticsTest, CalibrationScalesTheVuGain)
{
    MeterBallistics meter;
    const std::pair<float, float> cases[] = {
        {-14.0f, 4.05f}, {0.0f, 4.05f * 0.19952623f}, {-34.0f, 40.5f}};

    for (const auto& [dB, gain] : cases)
    {
        // The gain is 4.05 x 10^((-14 - dB) / 20), so -34 dB gives ten times 4.05. One meter takes
        // all the cases in turn, which shows that a calibration replaces the last one and does not
        // add to it.
        meter.setCalibrationDb(dB);
        EXPECT_NEAR(meter.vuGain, gain, gain * 1.0e-5f) << dB;
        EXPECT_EQ(meter.ppmGain, 5.2f);
    }
}

TEST(MeterBallisticsTest, SampleRateChangesOnlyBeyondOneHertz)
{
    MeterBallistics meter;
    const float attackCoef = meter.attackCoef;

    meter.setSampleRate(44100.5f);
    EXPECT_EQ(meter.sampleRate, 44100.0f);
    EXPECT_EQ(meter.attackCoef, attackCoef);

    meter.setSampleRate(48000.0f);
    EXPECT_EQ(meter.sampleRate, 48000.0f);
    EXPECT_EQ(meter.getBlockRate(), 1500.0f);
    // The base must be 2.7185 as written: with e itself the attack coefficient would move by about
    // 7e-8, well past the tolerance.
    EXPECT_NEAR(meter.attackCoef, 1.0f - std::pow(2.7185f, -1.0f / (0.023f * 48000.0f)), 1e-9f);
    EXPECT_NEAR(meter.releaseCoef, 1.0f - std::pow(2.7185f, -1.0f / (0.67f * 48000.0f)), 1e-10f);
    const double w = 2.0 * M_PI / (2.5 * 0.023);
    EXPECT_NEAR(meter.smoother.b0, w / (3000.0 + w), 1.0e-7);
    EXPECT_NEAR(meter.smoother.a1, (3000.0 - w) / (3000.0 + w), 1.0e-6);
}

TEST(MeterBallisticsTest, SilenceLetsTheMeterFall)
{
    MeterBallistics meter;
    feed(meter, constant(0.2f), 3.0);
    const float envelope = meter.envelope;

    meter.idleBlock();
    // One idle block equals 32 samples of release, about 0.11 % down.
    EXPECT_NEAR(meter.envelope, envelope * std::pow(1.0f - meter.releaseCoef, 32.0f), 1e-7f);

    const float beforeDecay = meter.envelope;
    // The argument is in milliseconds: 670 is one release time of 0.67 s, hence the factor
    // exp(-1). The smoother histories jump to the new envelope too; otherwise the next block would
    // pull the reading back toward the old level.
    meter.decayForSilence(670);
    EXPECT_NEAR(meter.envelope, beforeDecay * std::exp(-1.0f), 1.0e-6f);
    EXPECT_EQ(meter.reading, meter.envelope);
    EXPECT_EQ(meter.smoother.x1, meter.envelope);
    EXPECT_EQ(meter.smoother.y1, meter.envelope);

    meter.decayForSilence(60000);
    EXPECT_EQ(meter.reading, 1.0e-6f);
}

TEST(MeterBallisticsTest, ResetReturnsToTheFloor)
{
    MeterBallistics meter;
    feed(meter, constant(0.5f), 1.0);

    meter.reset();

    // The envelope goes to a true zero, while the reading rests at 1.0e-6 and so stays positive.
    EXPECT_EQ(meter.envelope, 0.0f);
    EXPECT_EQ(meter.smoother.x1, 0.0f);
    EXPECT_EQ(meter.smoother.y1, 0.0f);
    EXPECT_EQ(meter.reading, 1.0e-6f);
}

TEST(MeterBallisticsTest, NonFiniteInputNeverReachesTheReading)
{
    // Being constexpr, these can be used in the lambdas below without a capture.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::function<void(MeterBallistics&)> settings[] = {
        [](MeterBallistics& m) { m.setCalibrationDb(nan); },
        [](MeterBallistics& m) { m.setCalibrationDb(-inf); },
        [](MeterBallistics& m) { m.setFullScaleDb(nan); },
        [](MeterBallistics& m) { m.setSampleRate(nan); },
    };
    const std::function<float(int)> signals[] = {constant(nan), constant(inf), sine(0.5f)};

    for (const auto& setting : settings)
        for (const auto& signal : signals)
        {
            // A fresh meter for each pair of setting and signal, so no state from one case can
            // hide or cause a failure in the next.
            MeterBallistics meter;
            setting(meter);
            const float reading = feed(meter, signal, 0.1);
            EXPECT_TRUE(std::isfinite(reading));
            EXPECT_TRUE(std::isfinite(meter.envelope));
        }
}

TEST(MeterBallisticsTest, TwoBlocksAtOnceFollowAsTwoSingleBlocksDo)
{
    // Noise crosses the envelope at random, a steady tone seldom, silence never; halfway
    // through each pair of signals the second meters' ceiling drops below their envelopes.
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    // The noise ignores its index and draws a new number on every call, so each block is generated
    // once and then handed to both paths.
    const std::function<float(int)> signals[] = {
        [&](int) { return uniform(random); }, sine(0.3f), constant(0.0f), square(0.8f),
        constant(std::numeric_limits<float>::quiet_NaN()), constant(1.0e6f)};

    MeterBallistics pairFirst, pairSecond, singleFirst, singleSecond;
    for (auto* meter : {&pairFirst, &singleFirst})
        meter->setMode(MeterBallistics::ppmMode);
    for (auto* meter : {&pairSecond, &singleSecond})
        meter->setFullScaleDb(6.0f);

    SampleBlock first, second;
    int n = 0;

    for (const auto& firstSignal : signals)
        for (const auto& secondSignal : signals)
            for (int k = 0; k < 40; ++k, n += blockSize)
            {
                // The ceiling goes from 10^(6/20) = 1.995 to 10^(-12/20) = 0.251 at block 20 of
                // each pair. The meters are not reset in between, so each pair starts from the
                // state the last one left.
                if (k % 20 == 0)
                    for (auto* meter : {&pairSecond, &singleSecond})
                        meter->setFullScaleDb(k == 0 ? 6.0f : -12.0f);

                for (int i = 0; i < blockSize; ++i)
                {
                    first.data[i] = firstSignal(n + i);
                    second.data[i] = secondSignal(n + i);
                }

                MeterBallistics::processTwoBlocks(pairFirst, first.data, pairSecond, second.data);
                singleFirst.processBlock(first.data);
                singleSecond.processBlock(second.data);

                // Exact equality, as a tiny difference would be carried on by the envelope. NaN is
                // unequal to itself, so this also fails if both paths turn to NaN alike.
                ASSERT_EQ(pairFirst.envelope, singleFirst.envelope) << n;
                ASSERT_EQ(pairSecond.envelope, singleSecond.envelope) << n;
                ASSERT_EQ(pairFirst.reading, singleFirst.reading) << n;
                ASSERT_EQ(pairSecond.reading, singleSecond.reading) << n;
            }
}
