/*
 * Checks the constant noise block against a fresh generator, its effect on silence, and the sign
 * mask.
 */
#include "dsp/core/StaticTables.h"
#include "dsp/core/BlockOps.h"
#include "dsp/modulation/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(StaticTables, NoiseBlockIsTheFirstThirtyTwoDrawsScaledToTheNoiseLevel)
{
    RandomGenerator fromStart;
    const auto& noise = StaticTables::antiDenormalNoise();

    for (int i = 0; i < SampleBlock::numSamples; ++i)
        EXPECT_EQ(noise.data[i], fromStart.nextSample() * 1.0e-10f) << "sample " << i;

    // The loop above would still pass if the generator's sequence changed, since both sides would
    // follow it. This fixed number pins the sequence itself.
    EXPECT_NEAR(noise.data[0], -0.9445e-10f, 1.0e-14f);
}

TEST(StaticTables, NoiseAddedToSilenceIsTinyButNeverZero)
{
    SampleBlock block;
    blockFill(block, blockFillZeros);
    blockAddInPlace(block.data, StaticTables::antiDenormalNoise().data);

    for (float sample : block.data)
    {
        EXPECT_NE(sample, 0.0f);
        EXPECT_LE(std::abs(sample), StaticTables::antiDenormalNoiseLevel);
    }
}

TEST(StaticTables, AbsoluteValueMaskClearsOnlyTheSignBit)
{
    for (float value : {-3.5f, 3.5f, -0.0f, -1.0e-30f})
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        // The mask works on raw bits, so the float is copied to an integer and back; -0.0 must
        // lose its sign as well.
        bits &= StaticTables::absoluteValueMask[0];
        float magnitude;
        std::memcpy(&magnitude, &bits, sizeof(bits));
        EXPECT_EQ(magnitude, std::abs(value));
    }
}
