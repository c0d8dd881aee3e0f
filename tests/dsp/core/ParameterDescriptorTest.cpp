/*
 * Checks the mapping between a normalised position and a parameter value for one sample row per
 * curve, with extra rows for a reversed and a signed range. Two case tables pin exact numbers in
 * either direction, including which values get clamped. Further tests then sweep the rows for
 * round trips, NaN and extreme floats. The conversion back to a position takes its value by
 * reference and writes the clamped value into it, so the tests pass it a local copy.
 */
#include "dsp/core/ParameterDescriptor.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Row = ParameterDescriptor;

const Row linearRow{Row::linear, -20.0f, 20.0f, 0, "Linear", "dB"};
// Minimum is above maximum here, so position 0 stands for 10 and position 1 for -10. Clamping has
// to order the two limits first.
const Row reversedRow{Row::linear, 10.0f, -10.0f, 0, "Reversed", nullptr};
const Row logRow{Row::logarithmic, 20.0f, 20000.0f, 0, "Log", "Hz"};
const Row integerRow{Row::integer, 0.0f, 2.0f, 0, "Selector", nullptr};
const Row signedIntegerRow{Row::integer, -2.0f, 2.0f, 0, "Signed", nullptr};
const Row offRow{Row::linearWithOff, -60.0f, 0.0f, 0, "Off", "dB"};
// The two ends leave the range: position 0 gives 0 and position 1 gives 1000, while between them
// the curve is logarithmic, with 0.2 * sqrt(100) = 2 at the centre.
const Row endsRow{Row::logarithmicWithEnds, 0.2f, 20.0f, 0, "Q", nullptr};
const Row bipolarRow{Row::bipolarLinear, -30.0f, 15.0f, 0, "Bipolar", "dB"};
const Row bipolarLogRow{Row::bipolarLogarithmic, 1.0f, 100.0f, 0, "BipolarLog", nullptr};
// This is the logarithmic curve mirrored. At 0.5 the plain curve would give 10, and 1 + 100 - 10 =
// 91.
const Row denseTopRow{Row::logarithmicDenseTop, 1.0f, 100.0f, 0, "DenseTop", nullptr};
const Row throughOneRow{Row::logarithmicThroughOne, 0.1f, 10.0f, 0, "Ratio", "x"};
const Row twoThirdsRow{Row::twoThirdsInFirstHalf, 0.0f, 90.0f, 0, "TwoThirds", nullptr};
// The top two ninths of the travel carry 0 to 6, so 0 sits at 7/9 and 3 at 8/9.
const Row levelRow{Row::levelWithOff, -48.0f, 6.0f, 0, "Level", "dB"};
// Curve number 11 is expected to behave as a straight line: 0.3 of the range 0 to 10 gives 3.
const Row beyondRow{11, 0.0f, 10.0f, 0, "Beyond", nullptr};

// The sweeping tests loop over this list, so a new row must be added here to be covered by them.
const Row* const everyRow[] = {&linearRow,        &reversedRow, &logRow,        &integerRow,
                               &signedIntegerRow, &offRow,      &endsRow,       &bipolarRow,
                               &bipolarLogRow,    &denseTopRow, &throughOneRow, &twoThirdsRow,
                               &levelRow,         &beyondRow};

struct ToValueCase
{
    const Row* row;
    float x;
    float value;
};

// The value goes in, clamped is what the same variable must hold after the call, and normalised is
// the returned position.
struct ToNormalisedCase
{
    const Row* row;
    float value;
    float clamped;
    float normalised;
};

std::string describe(const Row& row)
{
    return std::string(row.name) + " (curve " + std::to_string(row.curve) + ")";
}

TEST(ParameterDescriptor, NormalisedToValueByCurve)
{
    const ToValueCase cases[] = {
        {&linearRow, 0.25f, -10.0f},
        {&linearRow, 1.5f, 40.0f}, // not clamped
        {&logRow, 0.0f, 20.0f},
        {&logRow, 0.5f, 20.0f * std::sqrt(1000.0f)},
        {&logRow, 1.0f, 20000.0f},
        {&integerRow, 0.24f, 0.0f},
        {&integerRow, 0.25f, 1.0f}, // 0.5 rounds away from zero
        {&integerRow, 1.0f, 2.0f},
        {&signedIntegerRow, 0.375f, -1.0f}, // -0.5 rounds away from zero
        {&signedIntegerRow, 0.625f, 1.0f},
        {&offRow, 0.0f, -1000.0f},
        {&offRow, -0.1f, -1000.0f},
        {&offRow, 0.5f, -30.0f},
        {&endsRow, 0.0f, 0.0f},
        {&endsRow, 1.0f, 1000.0f},
        {&endsRow, 0.5f, 2.0f},
        {&bipolarRow, 0.0f, -30.0f},
        {&bipolarRow, 0.5f, 0.0f},
        {&bipolarRow, 0.75f, 7.5f},
        {&bipolarRow, 1.0f, 15.0f},
        {&bipolarLogRow, 0.5f, 0.0f},
        {&bipolarLogRow, 0.75f, 10.0f},
        {&bipolarLogRow, 0.25f, -10.0f},
        {&bipolarLogRow, 1.0f, 100.0f},
        {&bipolarLogRow, 0.0f, -100.0f},
        {&denseTopRow, 0.0f, 1.0f},
        {&denseTopRow, 0.5f, 91.0f},
        {&denseTopRow, 1.0f, 100.0f},
        {&throughOneRow, 0.0f, 0.1f},
        {&throughOneRow, 0.5f, 1.0f},
        {&throughOneRow, 0.75f, std::sqrt(10.0f)},
        {&throughOneRow, 1.0f, 10.0f},
        {&twoThirdsRow, 0.0f, -1000.0f},
        {&twoThirdsRow, 0.25f, 30.0f},
        {&twoThirdsRow, 0.5f, 60.0f},
        {&twoThirdsRow, 0.75f, 75.0f},
        {&twoThirdsRow, 1.0f, 90.0f},
        {&levelRow, 0.0f, -1000.0f},
        {&levelRow, 0.7777778f, 0.0f},
        {&levelRow, 1.0f, 6.0f},
        {&beyondRow, 0.3f, 3.0f},
    };

    // The tolerance is absolute up to magnitude 1 and relative above it, so 20000 may be off by
    // 0.2 but 0.1 by no more than 0.00001.
    for (const auto& c : cases)
        EXPECT_NEAR(Row::normalisedToValue(*c.row, c.x), c.value,
                    1.0e-5f * std::max(1.0f, std::abs(c.value)))
            << describe(*c.row) << " at " << c.x;
}

TEST(ParameterDescriptor, ValueToNormalisedClampsByCurve)
{
    // Value and position are limited separately. On the level row -60 stays -60 although its
    // position stops at 0, whereas 10 is cut back to 6.
    const ToNormalisedCase cases[] = {
        {&linearRow, 30.0f, 20.0f, 1.0f},          {&linearRow, -30.0f, -20.0f, 0.0f},
        {&reversedRow, 20.0f, 10.0f, 0.0f}, // the range runs between min and max either way
        {&reversedRow, -20.0f, -10.0f, 1.0f},      {&logRow, 10.0f, 20.0f, 0.0f},
        {&logRow, 1.0e6f, 20000.0f, 1.0f},         {&integerRow, 5.0f, 2.0f, 1.0f},
        {&offRow, -1000.0f, -1000.0f, 0.0f}, // only the maximum clamps
        {&offRow, -80.0f, -80.0f, 0.0f},           {&offRow, 10.0f, 0.0f, 1.0f},
        {&endsRow, 1000.0f, 20.0f, 1.0f},          {&endsRow, 0.0f, 0.2f, 0.0f},
        {&bipolarRow, -30.0f, -30.0f, 0.0f},       {&bipolarRow, 7.5f, 7.5f, 0.75f},
        {&bipolarRow, 40.0f, 15.0f, 1.0f},         {&bipolarRow, -40.0f, -30.0f, 0.0f},
        {&bipolarLogRow, 0.5f, 0.5f, 0.5f}, // inside (-min, min): the centre
        {&bipolarLogRow, -10.0f, -10.0f, 0.25f},   {&bipolarLogRow, 200.0f, 100.0f, 1.0f},
        {&bipolarLogRow, -200.0f, -100.0f, 0.0f},  {&denseTopRow, 0.0f, 1.0f, 0.0f},
        {&throughOneRow, 1.0f, 1.0f, 0.5f},        {&throughOneRow, 0.01f, 0.1f, 0.0f},
        {&twoThirdsRow, -1000.0f, -1000.0f, 0.0f}, {&twoThirdsRow, 60.0f, 60.0f, 0.5f},
        {&twoThirdsRow, 120.0f, 90.0f, 1.0f},      {&levelRow, -60.0f, -60.0f, 0.0f},
        {&levelRow, -48.0f, -48.0f, 0.0f},         {&levelRow, 0.0f, 0.0f, 0.7777778f},
        {&levelRow, 3.0f, 3.0f, 0.8888889f},       {&levelRow, 10.0f, 6.0f, 1.0f},
        {&beyondRow, 20.0f, 10.0f, 1.0f},          {&beyondRow, -5.0f, 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        auto value = c.value;
        EXPECT_NEAR(Row::valueToNormalised(*c.row, value), c.normalised, 1.0e-6f)
            << describe(*c.row) << " of " << c.value;
        EXPECT_EQ(value, c.clamped) << describe(*c.row) << " of " << c.value;
    }
}

TEST(ParameterDescriptor, NormalisedPositionsSurviveTheRoundTrip)
{
    for (const auto* row : everyRow)
    {
        if (row->curve == Row::integer)
            continue; // rounds to whole values; see the next test

        // Steps of 1/64 are exact in float and include 0, 0.5 and 1, where several curves switch
        // branch. Off values must come back too: on the row with an off position, 0 gives -1000,
        // which maps to 0 again.
        for (int k = 0; k <= 64; ++k)
        {
            const auto x = static_cast<float>(k) / 64.0f;
            auto value = Row::normalisedToValue(*row, x);
            EXPECT_NEAR(Row::valueToNormalised(*row, value), x, 1.0e-5f)
                << describe(*row) << " at " << x;
        }
    }
}

TEST(ParameterDescriptor, WholeValuesOfIntegerRowsSurviveTheRoundTrip)
{
    // On the signed row -1 maps to position 0.25, and -2 + 0.25 * 4 gives -1 again. The comparison
    // is exact because the result is rounded to a whole number.
    for (const auto* row : {&integerRow, &signedIntegerRow})
        for (auto v = row->minimum; v <= row->maximum; v += 1.0f)
        {
            auto value = v;
            EXPECT_EQ(Row::normalisedToValue(*row, Row::valueToNormalised(*row, value)), v)
                << describe(*row);
        }
}

TEST(ParameterDescriptor, NanGivesTheMinimum)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto* row : everyRow)
    {
        EXPECT_EQ(Row::normalisedToValue(*row, nan), row->minimum) << describe(*row);

        // NaN has to be replaced in the variable itself, not just in the returned position. The
        // expected position comes from converting the row's own minimum.
        auto value = nan;
        auto minimum = row->minimum;
        EXPECT_EQ(Row::valueToNormalised(*row, value), Row::valueToNormalised(*row, minimum))
            << describe(*row);
        EXPECT_EQ(value, row->minimum) << describe(*row);
    }
}

TEST(ParameterDescriptor, FiniteInputsNeverGiveNan)
{
    // The largest floats can overflow inside a curve and the smallest are denormal. Converting to
    // a value may give infinity but not NaN; converting back must stay within 0 to 1, and those
    // two comparisons also fail on NaN.
    const float extremes[] = {-FLT_MAX,     -1.0e6f,  -1.0f, -1.0e-30f, -FLT_TRUE_MIN, 0.0f,
                              FLT_TRUE_MIN, 1.0e-30f, 0.5f,  2.0f,      1.0e6f,        FLT_MAX};

    for (const auto* row : everyRow)
        for (float input : extremes)
        {
            EXPECT_FALSE(std::isnan(Row::normalisedToValue(*row, input)))
                << describe(*row) << " at " << input;

            auto value = input;
            const auto normalised = Row::valueToNormalised(*row, value);
            EXPECT_GE(normalised, 0.0f) << describe(*row) << " of " << input;
            EXPECT_LE(normalised, 1.0f) << describe(*row) << " of " << input;
        }
}
} // namespace
