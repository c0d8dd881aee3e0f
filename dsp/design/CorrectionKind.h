#pragma once

/** The shapes of second-order analog prototypes that the corrected design tells apart, by which
    numerator coefficients of (b2 s^2 + b1 s + b0) / (a2 s^2 + a1 s + a0) are exactly zero. Each
    kind but none has a correction set of its own; the order is the sets' order in the tables.
*/
enum class CorrectionKind
{
    bandPass, ///< b1 only
    notch,    ///< b2 and b0
    highPass, ///< b2 only
    lowPass,  ///< b0 only
    lowZero,  ///< b1 and b0
    highZero, ///< b2 and b1
    general,  ///< all three
    none,     ///< an all-zero numerator: transformed uncorrected
};

constexpr int numCorrectionKinds = 7;

/** The kind of a numerator; a NaN counts as non-zero. */
constexpr CorrectionKind classifyNumerator(double b2, double b1, double b0) noexcept
{
    const bool has2 = !(b2 == 0.0), has1 = !(b1 == 0.0), has0 = !(b0 == 0.0);

    if (has2)
        return has1 ? (has0 ? CorrectionKind::general : CorrectionKind::highZero)
                    : (has0 ? CorrectionKind::notch : CorrectionKind::highPass);

    if (has1)
        return has0 ? CorrectionKind::lowZero : CorrectionKind::bandPass;

    return has0 ? CorrectionKind::lowPass : CorrectionKind::none;
}
