/*
 * Reduces a second-order analog prototype to the few numbers that the correction works with.
 * Coefficient arrays are indexed by the power of s, so element 2 belongs to s^2.
 * normaliseDenominator() has to run first, because the later formulas take a2 as 1. The
 * measurement then divides the numerator by its reference gain in place, reads the parameters from
 * the scaled values and multiplies the gain back.
 */
#include "dsp/design/AnalogMeasure.h"

#include "dsp/design/CorrectionKind.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

CorrectionKind kindOf(const BaseFilter& prototype) noexcept
{
    const auto* b = prototype.analogNumerator;
    return classifyNumerator(b[2], b[1], b[0]);
}
} // namespace

void normaliseDenominator(BaseFilter& prototype) noexcept
{
    // Dividing both polynomials by the same value leaves H(s) unchanged. A zero here makes the
    // coefficients infinite or NaN, which CorrectionSet::correct() detects later.
    const auto lead = prototype.analogDenominator[2];

    for (int i = 0; i < 3; ++i)
    {
        prototype.analogNumerator[i] /= lead;
        prototype.analogDenominator[i] /= lead;
    }
}

double normaliseNumeratorGain(BaseFilter& prototype) noexcept
{
    auto* b = prototype.analogNumerator;
    const auto a0 = prototype.analogDenominator[0];
    double gain = 1.0;

    switch (kindOf(prototype))
    {
        case CorrectionKind::highPass:
        case CorrectionKind::highZero:
            gain = b[2];
            break;
        case CorrectionKind::bandPass:
            // Leaves b1 equal to sqrt(a0): b1 = 6 with a0 = 4 gives a gain of 3 and a new b1 of 2.
            gain = b[1] / std::sqrt(a0);
            break;
        case CorrectionKind::lowPass:
        case CorrectionKind::notch:
        case CorrectionKind::lowZero:
        case CorrectionKind::general:
            gain = b[0] / a0;
            break;
        case CorrectionKind::none:
            break;
    }

    for (int i = 0; i < 3; ++i)
        b[i] /= gain;

    return gain;
}

void measureAnalogPrototype(AnalogMeasure& out, BaseFilter& prototype, double sampleRate) noexcept
{
    const auto kind = kindOf(prototype);
    out.gain = normaliseNumeratorGain(prototype);

    auto* b = prototype.analogNumerator;
    const auto a0 = prototype.analogDenominator[0], a1 = prototype.analogDenominator[1];
    out.centre = std::sqrt(a0);
    out.damping = a1 / out.centre;

    // Evaluates H at s = jx, with x = 2 pi (sampleRate / 2). Since s^2 = -x^2, the s^2 and
    // constant terms form the real part and the s term the imaginary part.
    const auto x = pi * sampleRate;
    const auto numeratorRe = b[0] - x * x * b[2], numeratorIm = x * b[1];
    const auto denominatorRe = a0 - x * x, denominatorIm = x * a1;
    out.nyquistMagnitude =
        std::sqrt((numeratorRe * numeratorRe + numeratorIm * numeratorIm) /
                  (denominatorRe * denominatorRe + denominatorIm * denominatorIm));

    out.zeroParam1 = 0.0;
    out.zeroParam2 = 0.0;

    switch (kind)
    {
        case CorrectionKind::highPass:
            out.zeroParam1 = 1.0;
            break;
        case CorrectionKind::notch:
            out.zeroParam1 = std::sqrt(b[2]);
            break;
        case CorrectionKind::lowZero:
        case CorrectionKind::highZero:
            out.zeroParam1 = b[1] / out.centre;
            break;
        case CorrectionKind::general:
            // With b0 scaled to a0, the zeros lie at centre / sqrt(b2), and zeroParam2 is their
            // damping. For a0 = b0 = b2 = 4 and b1 = 2, the parameters are 2 and 0.5. A negative
            // b2 gives NaN.
            out.zeroParam1 = std::sqrt(b[2]);
            out.zeroParam2 = b[1] / (out.centre * out.zeroParam1);
            break;
        case CorrectionKind::lowPass:
        case CorrectionKind::bandPass:
        case CorrectionKind::none:
            break;
    }

    for (int i = 0; i < 3; ++i)
        b[i] *= out.gain;
}
