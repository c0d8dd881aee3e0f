/*
 * Tests the test helpers themselves: the rig that builds and renders a model, the signal
 * generators and the measures. Signals with known amplitude, delay or step height are generated
 * and then measured, so a failure can come from either the generator or the measure.
 */
#include "tests/dsp/support/ModelRig.h"

#include <gtest/gtest.h>

namespace
{
using namespace dsptest;
constexpr int echoType = 412;
constexpr double rate = 44100.0;

TEST(ModelRig, BuildsByTypeAndRendersEveryOutputChannel)
{
    // The rig throws when the registry returns null for a type, before it builds a facade.
    EXPECT_THROW(ModelRig(-7), std::invalid_argument);

    ModelRig rig(echoType, 1, 2);
    const auto out = rig.render(signals::noise(rig.samplesForBlocks(3), 0.5f));

    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), 3u * 512u);
    EXPECT_EQ(rig.info().numParameters, 39);
}

TEST(ModelRig, ReseedingMakesRendersRepeatable)
{
    const auto input = signals::noise(4096, 0.3f, 5);
    const auto first = ModelRig(echoType).render(input);
    // Moves the shared generator on, so the second render can match only if building a rig
    // restarts it.
    RandomGenerator::shared().nextSample();
    const auto second = ModelRig(echoType).render(input);

    EXPECT_EQ(first, second);
}

TEST(SignalMeasures, GoertzelMeasuresOneToneAmongOthers)
{
    // One second of signal holds a whole number of cycles of each tone and of 2500 Hz, so the
    // tones barely leak into the empty frequency.
    const auto x = signals::sines(44100, {440.0, 1000.0, 5000.0}, rate, 0.25f);

    for (double f : {440.0, 1000.0, 5000.0})
        EXPECT_NEAR(measures::goertzelAmplitude(x, f, rate), 0.25, 1e-4) << f;
    EXPECT_LT(measures::goertzelAmplitude(x, 2500.0, rate), 1e-5);
}

TEST(SignalMeasures, LevelsLagAndSteps)
{
    const auto x = signals::sine(44100, 100.0, rate, 2.0f);
    EXPECT_NEAR(measures::rms(x), 2.0 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(measures::peak(x), 2.0f, 1e-3f);
    EXPECT_NEAR(measures::mean(x), 0.0, 1e-4);

    const auto input = signals::noise(2000);
    signals::Signal delayed(2000, 0.0f);
    // Stopping 37 samples early keeps the shifted copy inside the 2000 samples.
    std::copy(input.begin(), input.end() - 37, delayed.begin() + 37);
    EXPECT_EQ(measures::lagSamples(input, delayed, 100), 37);

    const auto edge = signals::step(100, 50, 0.75f);
    EXPECT_FLOAT_EQ(measures::largestStep(edge), 0.75f);
    // The impulse is negative, so the peak must be found by magnitude.
    EXPECT_EQ(measures::peakIndex(signals::impulse(100, 63, -1.0f)), 63u);

    signals::Signal denormal(4, 0.0f);
    EXPECT_TRUE(measures::isFiniteAndNormal(denormal));
    // Below the smallest normal float, about 1.18e-38, yet not zero; the zeros above must pass.
    denormal[2] = 1.0e-40f;
    EXPECT_FALSE(measures::isFiniteAndNormal(denormal));
}

TEST(TestSignals, SweepCoversItsRange)
{
    // Two decades in two seconds: at one decade per second, 500 Hz passes near 0.7 s and 5000 Hz
    // near 1.7 s.
    const auto x = signals::sweep(88200, 100.0, 10000.0, rate, 0.5f);
    EXPECT_NEAR(measures::peak(x), 0.5f, 1e-3f);
    // the first second stays in the lower decade, the second in the upper one
    EXPECT_GT(measures::goertzelAmplitude(x, 500.0, rate, 0, 44100),
              10.0 * measures::goertzelAmplitude(x, 5000.0, rate, 0, 44100));
    EXPECT_GT(measures::goertzelAmplitude(x, 5000.0, rate, 44100),
              10.0 * measures::goertzelAmplitude(x, 500.0, rate, 44100));
}
} // namespace
