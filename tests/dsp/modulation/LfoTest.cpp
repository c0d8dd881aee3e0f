/*
 * Checks the LFO's waveforms, step size and phase wrap by writing its public phase and increment
 * directly and comparing what tick returns. One period spans the whole signed 32-bit range, so
 * phase 0 is the start, INT32_MIN the half-way point, and wrapping needs no extra code here. A
 * tick returns the value at the current phase and then advances it. The sample-and-hold test also
 * depends on the shared random generator, whose state it copies before ticking.
 */
#include "dsp/modulation/Lfo.h"
#include "dsp/modulation/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
Lfo makeLfo(int shape, float symmetry = 0.5f)
{
    // The tick period has to be set before setShape, which derives the increment from it.
    Lfo lfo;
    lfo.tickPeriod = 1.0f / 44100.0f;
    lfo.setShape(shape, 1.0f, symmetry);
    return lfo;
}

// Takes the LFO by value and replaces its phase and increment, so the frequency given to makeLfo
// does not affect the result.
std::vector<float> tickQuarterPeriods(Lfo lfo, int count)
{
    lfo.phase = 0;
    // 2^30 is a quarter of 2^32: the phases run 0, 2^30, INT32_MIN, -2^30 and back to 0.
    lfo.increment = 1 << 30;
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(lfo.tick());
    return values;
}

TEST(Lfo, SquareAndTriangleOverQuarterPeriodsFromPhaseZero)
{
    EXPECT_EQ(tickQuarterPeriods(makeLfo(Lfo::square), 6),
              (std::vector<float>{1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(tickQuarterPeriods(makeLfo(Lfo::triangle), 6),
              (std::vector<float>{-1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(tickQuarterPeriods(makeLfo(Lfo::saw), 5),
              (std::vector<float>{0.0f, 0.5f, -1.0f, -0.5f, 0.0f}));
}

TEST(Lfo, SineFollowsThePhase)
{
    const auto values = tickQuarterPeriods(makeLfo(Lfo::sine), 4);
    EXPECT_NEAR(values[0], 0.0f, 1.0e-6f);
    EXPECT_NEAR(values[1], 1.0f, 1.0e-6f);
    EXPECT_NEAR(values[2], 0.0f, 1.0e-3f);
    EXPECT_NEAR(values[3], -1.0f, 1.0e-6f);
}

TEST(Lfo, IncrementUsesTheShortPeriodConstantAndWrapsLargeSteps)
{
    Lfo lfo;
    lfo.tickPeriod = 32.0f / 44100.0f;
    lfo.setShape(Lfo::sine, 2.5f, 0.5f);
    // About 7.79 million. A factor of 2^32 instead of 4294901760 (2^32 - 2^16) would give about
    // 119 more, so the exact comparison tells them apart.
    EXPECT_EQ(lfo.increment, static_cast<int>(lfo.tickPeriod * 4294901760.0 * 2.5f));

    Lfo glided = makeLfo(Lfo::sine);
    glided.tickPeriod = lfo.tickPeriod;
    glided.setFrequency(2.5f);
    EXPECT_EQ(glided.increment, lfo.increment);
    EXPECT_EQ(glided.frequency, 2.5f);

    // Three quarters of a period per tick does not fit a signed 32-bit step: it wraps.
    lfo.tickPeriod = 1.0f;
    lfo.setShape(Lfo::sine, 0.75f, 0.5f);
    EXPECT_EQ(lfo.increment, static_cast<int>(3221176320LL - 4294967296LL));
}

TEST(Lfo, SampleAndHoldDrawsTwicePerPeriod)
{
    auto lfo = makeLfo(Lfo::sampleAndHold);
    lfo.phase = 0;
    lfo.increment = 1 << 28; // 16 ticks per period

    // A copy, not a reference: it must be taken before the first tick to predict the draws without
    // advancing the shared state.
    auto expected = RandomGenerator::shared();
    std::vector<float> values;
    for (int i = 0; i < 32; ++i)
        values.push_back(lfo.tick());

    // The sign changes on the ticks from phase 2^31 - 2^28 (8th) and from -2^28 (16th).
    for (int i = 0; i < 32; ++i)
    {
        if (i % 8 == 7)
        {
            // Draw only on ticks 7, 15, 23 and 31, to stay in step with the LFO.
            const auto drawn = expected.nextSample();
            EXPECT_EQ(values[i], drawn) << "tick " << i;
        }
        else if (i > 0)
        {
            EXPECT_EQ(values[i], values[i - 1]) << "tick " << i;
        }
    }
}

TEST(Lfo, AsymmetricTriangleRisesToTheBreakpointAndFallsBack)
{
    for (float symmetry : {0.25f, 0.5f, 0.75f})
    {
        auto lfo = makeLfo(Lfo::asymmetricTriangle, symmetry);
        auto valueAt = [&lfo](int phase)
        {
            lfo.phase = phase;
            return lfo.tick();
        };

        EXPECT_NEAR(valueAt(INT32_MIN), -1.0f, 1.0e-5f);
        EXPECT_NEAR(valueAt(lfo.breakpoint), 1.0f, 1.0e-4f);
        // Both sides of the breakpoint are near 1, so the two slopes must meet there.
        EXPECT_NEAR(valueAt(lfo.breakpoint - 1), 1.0f, 1.0e-4f);
        EXPECT_NEAR(valueAt(INT32_MAX), -1.0f, 1.0e-4f);
        EXPECT_EQ(lfo.breakpoint, static_cast<int>(2147450880.0 * (2.0 * symmetry - 1.0)));
    }
}

TEST(Lfo, SymmetryAtEitherEndKeepsTheSlopesAndValuesFinite)
{
    // By the breakpoint formula above, these ends lie at about -2147450880 and 2147450880, which
    // leaves room for breakpoint - 1 without overflow.
    for (float symmetry : {0.0f, 1.0f})
    {
        auto lfo = makeLfo(Lfo::asymmetricTriangle, symmetry);
        EXPECT_TRUE(std::isfinite(lfo.slope1) && std::isfinite(lfo.offset1)) << symmetry;
        EXPECT_TRUE(std::isfinite(lfo.slope2) && std::isfinite(lfo.offset2)) << symmetry;

        // Every phase, including the narrow side next to the breakpoint.
        for (int phase : {INT32_MIN, INT32_MIN + 1, lfo.breakpoint - 1, lfo.breakpoint, 0,
                          INT32_MAX - 1, INT32_MAX})
        {
            lfo.phase = phase;
            const float value = lfo.tick();
            EXPECT_TRUE(std::isfinite(value)) << symmetry << " at " << phase;
            EXPECT_LE(std::abs(value), 1.0f) << symmetry << " at " << phase;
        }
    }
}

TEST(Lfo, BlendGoesFromTriangleToNegativeCosine)
{
    for (int phase : {0, 1 << 29, 1 << 30, INT32_MIN, -(1 << 30)})
    {
        auto triangle = makeLfo(Lfo::triangle);
        auto blendTriangle = makeLfo(Lfo::triangleCosineBlend, 0.0f);
        auto blendCosine = makeLfo(Lfo::triangleCosineBlend, 1.0f);
        triangle.phase = blendTriangle.phase = blendCosine.phase = phase;

        EXPECT_EQ(blendTriangle.tick(), triangle.tick());
        // The factor turns phase into radians: 2^31 times it is about 3.1415, so phase 0 expects
        // -1 and INT32_MIN almost 1.
        EXPECT_NEAR(blendCosine.tick(), -std::cos(phase * 1.46287493e-9f), 1.0e-6f);
    }
}

TEST(Lfo, PhaseWrapsAroundWithoutDrift)
{
    auto lfo = makeLfo(Lfo::saw);
    lfo.phase = INT32_MAX;
    lfo.increment = 1;
    lfo.tick();
    EXPECT_EQ(lfo.phase, INT32_MIN);

    lfo.phase = 0;
    // 256 steps of 2^24 add up to 2^32, exactly one period.
    lfo.increment = 1 << 24;
    for (int i = 0; i < 256; ++i)
        lfo.tick();
    EXPECT_EQ(lfo.phase, 0);
}
} // namespace
