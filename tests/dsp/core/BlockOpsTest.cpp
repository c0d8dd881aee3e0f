/*
 * Compares the block operations with plain scalar arithmetic, sample by sample. The arithmetic
 * operations share one parameterised test, which runs an operation on three ramps and then applies
 * a scalar formula to the same lanes. Separate tests cover copying, the fill kinds, peak, absolute
 * value and energy, with inputs chosen so that a skipped lane, a wrong sign or a write past the
 * end changes the result. The noise test depends on the state of a shared generator, so it takes
 * its copy of that generator before filling.
 */
#include "dsp/core/BlockOps.h"
#include "dsp/modulation/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
constexpr int n = SampleBlock::numSamples;

// Distinct values in every lane, so that a lane mix-up or a missed vector shows.
void fillRamp(SampleBlock& block, float start, float step)
{
    // The sign alternates around start while the distance grows. With start 0.5 and step 0.25 the
    // samples run 0.5, 0.25, 1.0, -0.25, so both signs turn up early in the block.
    for (int i = 0; i < n; ++i)
        block.data[i] = start + step * static_cast<float>(i) * (i % 2 == 0 ? 1.0f : -1.0f);
}

// Pairs a whole-block operation with its formula for a single lane. The formula's dst argument is
// the value from before the call, and a parameter the operation does not use is left unnamed.
struct ArithmeticCase
{
    std::string name;
    std::function<void(float* dst, const float* a, const float* b)> operation;
    std::function<float(float dst, float a, float b)> expected;
};

class BlockArithmetic : public ::testing::TestWithParam<ArithmeticCase>
{
};

TEST_P(BlockArithmetic, EveryLaneFollowsTheFormula)
{
    SampleBlock a, b, dst;
    fillRamp(a, 0.5f, 0.25f);
    fillRamp(b, -1.5f, 0.125f);
    fillRamp(dst, 3.0f, -0.0625f);

    // In-place operations overwrite dst, so its old samples must be saved before the call for the
    // formula to use.
    float before[n];
    std::copy(dst.data, dst.data + n, before);

    GetParam().operation(dst.data, a.data, b.data);

    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(dst.data[i], GetParam().expected(before[i], a.data[i], b.data[i]))
            << "sample " << i;
}

// The closing lambda turns the name field into the test's name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    AllOperations, BlockArithmetic,
    ::testing::Values(
        ArithmeticCase{"Add", [](float* d, const float* a, const float* b) { blockAdd(d, a, b); },
                       [](float, float a, float b) { return a + b; }},
        ArithmeticCase{"Subtract",
                       [](float* d, const float* a, const float* b) { blockSubtract(d, a, b); },
                       [](float, float a, float b) { return a - b; }},
        ArithmeticCase{"Scale",
                       [](float* d, const float* a, const float*) { blockScale(d, a, -2.5f); },
                       [](float, float a, float) { return a * -2.5f; }},
        ArithmeticCase{"AddInPlace",
                       [](float* d, const float* a, const float*) { blockAddInPlace(d, a); },
                       [](float d, float a, float) { return d + a; }},
        ArithmeticCase{"AddScaledInPlace",
                       [](float* d, const float* a, const float*)
                       { blockAddScaledInPlace(d, a, 0.5f); },
                       [](float d, float a, float) { return d + a * 0.5f; }},
        ArithmeticCase{"SubtractInPlace",
                       [](float* d, const float* a, const float*) { blockSubtractInPlace(d, a); },
                       [](float d, float a, float) { return d - a; }},
        ArithmeticCase{"LerpInPlace",
                       [](float* d, const float* a, const float*)
                       { blockLerpInPlace(d, a, 0.25f); },
                       [](float d, float a, float) { return d + (a - d) * 0.25f; }},
        ArithmeticCase{"LerpScaledInPlace",
                       [](float* d, const float* a, const float*)
                       { blockLerpScaledInPlace(d, a, 0.25f, -1.5f); },
                       [](float d, float a, float) { return (d + (a - d) * 0.25f) * -1.5f; }},
        ArithmeticCase{"Multiply",
                       [](float* d, const float* a, const float* b) { blockMultiply(d, a, b); },
                       [](float, float a, float b) { return a * b; }},
        ArithmeticCase{"MultiplyInPlace",
                       [](float* d, const float* a, const float*) { blockMultiplyInPlace(d, a); },
                       [](float d, float a, float) { return d * a; }},
        ArithmeticCase{"ScaleInPlace",
                       [](float* d, const float*, const float*) { blockScaleInPlace(d, 3.0f); },
                       [](float d, float, float) { return d * 3.0f; }}),
    [](const auto& info) { return info.param.name; });

TEST(BlockOps, CopiesFromAnArrayOfAnyAlignment)
{
    // The array starts on a 16-byte boundary, so storage + 1 lies 4 bytes past one and is
    // guaranteed to be misaligned for a 16-byte vector load.
    alignas(16) float storage[n + 1];
    for (int i = 0; i < n + 1; ++i)
        storage[i] = static_cast<float>(i) - 7.0f;

    SampleBlock dst, copy;
    blockCopyFromArray(dst, storage + 1);
    blockCopy(copy, dst);

    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(dst.data[i], storage[i + 1]);
        EXPECT_EQ(copy.data[i], storage[i + 1]);
    }
}

TEST(BlockOps, FillKindsGiveOnesNoiseOrZeros)
{
    SampleBlock block;

    blockFill(block, blockFillOnes);
    for (float sample : block.data)
        EXPECT_EQ(sample, 1.0f);

    // The values 3 and -1 must fill with zeros just as blockFillZeros does. The ramp is written
    // first so that a fill which leaves the block untouched fails.
    for (int kind : {blockFillZeros, 3, -1})
    {
        fillRamp(block, 1.0f, 1.0f);
        blockFill(block, kind);
        for (float sample : block.data)
            EXPECT_EQ(sample, 0.0f) << "kind " << kind;
    }
}

TEST(BlockOps, NoiseFillDrawsThirtyTwoSamplesInOrderFromTheSharedGenerator)
{
    auto expected = RandomGenerator::shared(); // a copy that replays the coming draws
    SampleBlock first, second;
    blockFill(first, blockFillNoise);
    blockFill(second, blockFillNoise);

    for (int i = 0; i < n; ++i)
        EXPECT_EQ(first.data[i], expected.nextSample()) << "sample " << i;
    // The copy has already advanced by one block, so the second fill must continue the sequence
    // where the first stopped, with no draw skipped or repeated.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(second.data[i], expected.nextSample()) << "sample " << i;

    EXPECT_FALSE(std::equal(first.data, first.data + n, second.data));
}

TEST(BlockOps, PeakIsTheLargestMagnitudeWhereverItLies)
{
    SampleBlock block;
    blockFill(block, blockFillZeros);
    EXPECT_EQ(blockPeak(block.data), 0.0f);

    // The positions take in the first four samples, one in the middle and the last. The ramp
    // reaches a magnitude of 0.31 at most, so -5 is the peak, and being negative it would be
    // missed by a maximum that ignores magnitude.
    for (int position : {0, 1, 2, 3, 17, 31})
    {
        fillRamp(block, 0.0f, 0.01f);
        block.data[position] = -5.0f;
        EXPECT_EQ(blockPeak(block.data), 5.0f) << "position " << position;
    }
}

TEST(BlockOps, AbsInPlaceWorksOnUnalignedData)
{
    alignas(16) float storage[n + 2];
    for (int i = 0; i < n + 2; ++i)
        storage[i] = (i % 3 == 0 ? -1.0f : 1.0f) * static_cast<float>(i);

    blockAbsInPlace(storage + 1);

    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(storage[i], static_cast<float>(i));
    // Index n + 1 is 33, a multiple of three, so this guard sample was stored as -33. It would
    // turn positive if the operation ran one sample too far.
    EXPECT_EQ(storage[n + 1], -static_cast<float>(n + 1)) << "wrote past the block";
}

TEST(BlockOps, SumOfSquaresIsTheBlockEnergy)
{
    SampleBlock block;
    float expected = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // The squares are whole numbers adding up to 10416, which float holds exactly, so a
        // vectorised sum may add them in another order and still agree.
        block.data[i] = (i % 2 == 0 ? 1.0f : -1.0f) * static_cast<float>(i);
        expected += block.data[i] * block.data[i];
    }

    EXPECT_FLOAT_EQ(blockSumOfSquares(block.data), expected);
}
} // namespace
