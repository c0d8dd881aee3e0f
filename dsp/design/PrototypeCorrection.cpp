/*
 * Translates between measured prototypes and the correction tables, in both directions.
 * getCorrectionCoordinates() places a measurement on the table axes, and
 * rebuildCorrectedPrototype() turns the factors found there into new coefficients. Both depend on
 * the kind: the coordinate order must equal the axis order in getCorrectionSetShape(), and the
 * meaning of each factor must equal that of its grid.
 */
#include "dsp/design/PrototypeCorrection.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double ln1000 = 6.907755278982137;
constexpr double ln100 = 4.605170185988092;
} // namespace

int getCorrectionCoordinates(CorrectionKind kind, const AnalogMeasure& measure, double sampleRate,
                             double* coordinates) noexcept
{
    // The argument equals 1000 f0 / fs, because f0 = centre / (2 pi).
    const auto u = std::log(500.0 * measure.centre / (pi * sampleRate)) / ln1000;
    const auto v = std::log(10.0 * measure.damping) / ln100;
    const auto level = [&](double decibelsPerDecade)
    { return decibelsPerDecade * std::log10(measure.zeroParam1); };

    switch (kind)
    {
        case CorrectionKind::bandPass:
        case CorrectionKind::highPass:
        case CorrectionKind::lowPass:
            coordinates[0] = u;
            coordinates[1] = v;
            return 2;
        case CorrectionKind::notch:
            coordinates[0] = u;
            // zeroParam1 is sqrt(b2) here, so 40 dB per decade gives the level of b2 itself: b2 =
            // 4 gives 40 log10(2), about 12 dB.
            coordinates[1] = level(40.0);
            coordinates[2] = v;
            return 3;
        case CorrectionKind::lowZero:
        case CorrectionKind::highZero:
            coordinates[0] = u;
            coordinates[1] = level(20.0);
            coordinates[2] = v;
            return 3;
        case CorrectionKind::general:
            coordinates[0] = u;
            coordinates[1] = level(40.0);
            // The logarithm needs the magnitude; the sign survives because the rebuild scales the
            // signed zeroParam2.
            coordinates[2] = std::log(10.0 * std::abs(measure.zeroParam2)) / ln100;
            coordinates[3] = v;
            return 4;
        case CorrectionKind::none:
            break;
    }

    return 0;
}

void rebuildCorrectedPrototype(CorrectionKind kind, const AnalogMeasure& measure,
                               const CorrectionFactors& factors, BaseFilter& prototype) noexcept
{
    const auto centre = measure.centre * factors.g0;
    // The high-pass set has only two grids, so its second factor is the damping. In the other sets
    // the second factor concerns the zero and the third the damping.
    const auto damping =
        measure.damping * (kind == CorrectionKind::highPass ? factors.g1 : factors.g2);
    const auto zero =
        kind == CorrectionKind::general ? measure.zeroParam2 * factors.g1 : factors.g1;
    const auto gain = measure.gain;
    auto* b = prototype.analogNumerator;
    auto* a = prototype.analogDenominator;

    a[0] = centre * centre;
    a[1] = damping * centre;
    a[2] = 1.0;
    // The bilinear transform maps infinite s to Nyquist, where H tends to b2 / a2. With a2 = 1
    // this gives the digital filter the analog magnitude there.
    b[2] = gain * measure.nyquistMagnitude;

    switch (kind)
    {
        case CorrectionKind::highPass:
            b[0] = b[1] = 0.0;
            break;
        case CorrectionKind::bandPass:
        case CorrectionKind::highZero:
            b[0] = 0.0;
            b[1] = std::sqrt(measure.nyquistMagnitude) * zero * centre * gain;
            break;
        case CorrectionKind::lowPass:
        case CorrectionKind::notch:
        case CorrectionKind::lowZero:
        case CorrectionKind::general:
        case CorrectionKind::none:
            b[0] = gain * centre * centre;
            // Makes zero the numerator's damping, b1 / sqrt(b0 b2): gain 1, centre 2, magnitude
            // 0.25 and zero 0.5 give b0 = 4, b2 = 0.25 and b1 = 0.5.
            b[1] = std::sqrt(measure.nyquistMagnitude) * zero * centre * gain;
            break;
    }
}
