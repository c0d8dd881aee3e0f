#pragma once

#include "dsp/filters/BaseFilter.h"

/** What the corrected design measures of a second-order analog prototype: the reference gain of
    its numerator pattern, the zero parameters of that pattern, the damping (1/Q), the centre
    frequency in rad/s and |H| at the Nyquist frequency after dividing by the gain.
*/
struct AnalogMeasure
{
    double gain = 1.0;
    double zeroParam1 = 0.0;
    double zeroParam2 = 0.0;
    double damping = 0.0;
    double centre = 0.0;
    double nyquistMagnitude = 0.0;
};

/** Divides both analog polynomials of an order-2 prototype by the denominator's s^2 term. */
void normaliseDenominator(BaseFilter& prototype) noexcept;

/** Divides the analog numerator of a normalised prototype by the reference gain of its pattern
    (s^2 only: b2; s only: b1 / sqrt(a0); s^2 and s: b2; any constant term: b0 / a0; all zero:
    1) and returns that gain. */
double normaliseNumeratorGain(BaseFilter& prototype) noexcept;

/** Measures a normalised prototype at sampleRate (Hz); its numerator is the same afterwards. */
void measureAnalogPrototype(AnalogMeasure& out, BaseFilter& prototype, double sampleRate) noexcept;
