#pragma once

#include <cstdint>

/** One row of a model's static parameter table: range, unit, display name and the curve that
    maps the normalised position 0..1 to the model's own value and back.

    Tables are constant data, so any thread may read them. The off end of a level curve is the
    value -1000 (minus infinity in dB).
*/
struct ParameterDescriptor
{
    /** Curve numbers; any number above 10 behaves as linear. */
    enum Curve : uint32_t
    {
        linear = 0,
        logarithmic = 1,
        integer = 2,               ///< linear, rounded half away from zero
        linearWithOff = 3,         ///< -1000 at 0
        logarithmicWithEnds = 4,   ///< 0 at 0, 1000 at 1
        bipolarLinear = 5,         ///< min at 0, 0 at the centre, max at 1
        bipolarLogarithmic = 6,    ///< a logarithmic magnitude on each side of a centre 0
        logarithmicDenseTop = 7,   ///< logarithmic, dense at the top
        logarithmicThroughOne = 8, ///< logarithmic through 1 at the centre
        twoThirdsInFirstHalf = 9,  ///< -1000 at 0; the first half covers two thirds of the range
        levelWithOff = 10,         ///< -1000 at 0; min up to 0 over 7/9 of the travel, then max
    };

    uint32_t curve;
    float minimum;
    float maximum;
    uint32_t reserved; ///< 0 in every row
    const char* name;  ///< display name
    const char* unit;  ///< "dB", "s", "Hz", ..., or null

    /** The value of row at the normalised position x (not clamped). A NaN position gives the
        row's minimum. */
    static float normalisedToValue(const ParameterDescriptor& row, float x) noexcept;

    /** Clamps value in place to the row's range (curves 3, 9 and 10 only to the maximum, curve 6
        to +/- maximum), then returns its normalised position. A NaN value becomes the row's
        minimum. */
    static float valueToNormalised(const ParameterDescriptor& row, float& value) noexcept;
};
