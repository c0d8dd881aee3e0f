#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/math/Polynomial.h"

/** Factors a third-order analog transfer function into a biquad and a first-order section, each
    designed at its own stored sample rate. The denominator's complex pair (or, with three real
    roots, its second and third roots) goes to the biquad, its real root to the first-order
    section; the numerator's factors follow the same rule, and with fewer than three numerator
    roots the first-order section gets unity gain at DC. When corrected is true the biquad goes
    through BiquadSection::setAnalogCorrected, else through a plain bilinear transform; the
    first-order section always through FirstOrderSection::setAnalogMatched.

    Allocation-free. A denominator that is not of third degree or a numerator above it is not
    supported: both sections become pass-throughs.
*/
void splitAnalogToSections(BiquadSection& biquad, FirstOrderSection& firstOrder,
                           const Polynomial& numerator, const Polynomial& denominator,
                           bool corrected) noexcept;

/** As splitAnalogToSections, for (numeratorA numeratorB) / (denominatorA denominatorB); the roots
    of A come before those of B. */
void splitAnalogProductToSections(BiquadSection& biquad, FirstOrderSection& firstOrder,
                                  const Polynomial& numeratorA, const Polynomial& numeratorB,
                                  const Polynomial& denominatorA, const Polynomial& denominatorB,
                                  bool corrected) noexcept;
