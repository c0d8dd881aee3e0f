/*
 * Converts parameters between a position from 0 to 1 and the model's own value, following the
 * curve number in the row. The two functions mirror each other curve by curve, so a change to a
 * formula in one needs its inverse in the other. valueToNormalised works in two steps: it clamps
 * the caller's value in place, then computes the position from the clamped value. Nothing is kept
 * between calls.
 */
#include "dsp/core/ParameterDescriptor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float offValue = -1000.0f;
constexpr float endValue = 1000.0f;
constexpr float sevenNinths = 0.7777778f;
constexpr float twoNinths = 0.22222222f;

// Half away from zero; std::trunc keeps values beyond the int range defined.
float roundHalfAwayFromZero(float v) noexcept
{
    return v >= 0.0f ? std::trunc(v + 0.5f) : std::trunc(v - 0.5f);
}

void clampMinimumFirst(float& value, float lo, float hi) noexcept
{
    if (value < lo)
        value = lo;
    else if (value > hi)
        value = hi;
}
} // namespace

float ParameterDescriptor::normalisedToValue(const ParameterDescriptor& row, float x) noexcept
{
    const auto min = row.minimum;
    const auto max = row.maximum;

    if (std::isnan(x))
        return min;

    switch (row.curve)
    {
        case logarithmic:
            return min * std::pow(max / min, x);
        case integer:
            return roundHalfAwayFromZero(min + (max - min) * x);
        case linearWithOff:
            return x <= 0.0f ? offValue : min + (max - min) * x;
        case logarithmicWithEnds:
            if (x == 0.0f)
                return 0.0f;
            if (x == 1.0f)
                return endValue;
            return min * std::pow(max / min, x);
        case bipolarLinear:
            if (x == 0.5f)
                return 0.0f;
            return x < 0.5f ? (0.5f - x) * 2.0f * min : (x - 0.5f) * 2.0f * max;
        case bipolarLogarithmic:
            if (x == 0.5f)
                return 0.0f;
            // With min 1 and max 100, x = 0.75 gives 10 and x = 0.25 gives -10. Close to the
            // centre the magnitude approaches min, not 0, so the value jumps from -min to 0 to min
            // there.
            return x > 0.5f ? min * std::pow(max / min, 2.0f * (x - 0.5f))
                            : -(min * std::pow(max / min, 2.0f * (0.5f - x)));
        case logarithmicDenseTop:
            // The logarithmic curve turned round: with min 1 and max 100, x = 0 gives 101 - 100 =
            // 1, x = 0.5 gives 101 - 10 = 91 and x = 1 gives 101 - 1 = 100.
            return (max + min) - min * std::pow(max / min, 1.0f - x);
        case logarithmicThroughOne:
            if (x == 0.5f)
                return 1.0f;
            return x < 0.5f ? min * std::pow(1.0f / min, 2.0f * x)
                            : std::pow(max, 2.0f * (x - 0.5f));
        case twoThirdsInFirstHalf:
            if (x == 0.0f)
                return offValue;
            // With min -60 and max 30, x = 0.25 gives -30, x = 0.5 gives 0 and x = 0.75 gives 15.
            return x <= 0.5f ? min + (max - min) * 4.0f * x / 3.0f
                             : min + (max - min) * (2.0f * x + 1.0f) / 3.0f;
        case levelWithOff:
            if (x <= 0.0f)
                return offValue;
            // With min -60 and max 12, x = 7/18 gives -30 and x = 8/9 gives 6; both branches meet
            // at 0.
            return x < sevenNinths ? (1.0f - x / sevenNinths) * min
                                   : (x - sevenNinths) / twoNinths * max;
        case linear:
        default:
            return min + (max - min) * x;
    }
}

float ParameterDescriptor::valueToNormalised(const ParameterDescriptor& row, float& value) noexcept
{
    const auto min = row.minimum;
    const auto max = row.maximum;

    // NaN compares false with everything, so it would slip through the clamps below and into the
    // result.
    if (std::isnan(value))
        value = min;

    switch (row.curve)
    {
        case linear:
        case bipolarLinear:
            // The bounds are sorted first, so a linear row may run downwards: with min 10 and max
            // 0, value 4 gives position 0.6.
            value = std::clamp(value, std::min(min, max), std::max(min, max));
            break;
        case linearWithOff:
        case twoThirdsInFirstHalf:
        case levelWithOff:
            // Only the top is limited. A value below min means off, and raising it to min would
            // overwrite the caller's -1000.
            value = std::min(value, max);
            break;
        case bipolarLogarithmic:
            clampMinimumFirst(value, -max, max);
            break;
        default:
            clampMinimumFirst(value, min, max);
            break;
    }

    switch (row.curve)
    {
        case logarithmic:
        case logarithmicWithEnds:
            return std::log(value / min) / std::log(max / min);
        case linearWithOff:
            return value < min ? 0.0f : (value - min) / (max - min);
        case bipolarLinear:
            return value < 0.0f ? 0.5f - 0.5f * value / min : 0.5f + 0.5f * value / max;
        case bipolarLogarithmic:
            // Magnitudes below min do not occur on this curve, so they count as the centre. The
            // test also keeps 0 away from the logarithms below.
            if (-min < value && value < min)
                return 0.5f;
            return value > 0.0f ? 0.5f + 0.5f * std::log(value / min) / std::log(max / min)
                                : 0.5f - 0.5f * std::log(-value / min) / std::log(max / min);
        case logarithmicDenseTop:
            return 1.0f - std::log((max + min - value) / min) / std::log(max / min);
        case logarithmicThroughOne:
            if (value == 1.0f)
                return 0.5f;
            return value < 1.0f ? 0.5f * std::log(value / min) / std::log(1.0f / min)
                                : 0.5f + 0.5f * std::log(value) / std::log(max);
        case twoThirdsInFirstHalf:
            if (value < min)
                return 0.0f;
            return value <= min + 2.0f * (max - min) / 3.0f
                       ? 3.0f * (value - min) / (4.0f * (max - min))
                       : 3.0f * (value - min) / (2.0f * (max - min)) - 0.5f;
        case levelWithOff:
            if (value < min)
                return 0.0f;
            return value <= 0.0f ? (1.0f - value / min) * sevenNinths
                                 : sevenNinths + value * twoNinths / max;
        case linear:
        case integer:
        default:
            // An integer row's value is not rounded here: in a range of 0 to 10, 2.6 gives 0.26,
            // which normalisedToValue turns into 3.
            return (value - min) / (max - min);
    }
}
