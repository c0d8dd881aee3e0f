/*
 * Finds the roots of both polynomials, deals them out between a quadratic and a linear factor, and
 * designs one digital section from each. The single-fraction function forwards to the product one
 * with the constant 1 as both second factors. Roots are listed A first, then B, and splitThree
 * relies on conjugates being neighbours in that list. The sections' sample rates must be set
 * before the call, since the designs read them.
 */
#include "dsp/design/SectionSplit.h"

#include <cassert>
#include <cmath>
#include <complex>

namespace
{
using Root = std::complex<float>;
// An absolute limit on the imaginary part: a root with 5e-7 left over from root finding counts as
// real, and that remainder is then dropped.
constexpr float complexThreshold = 1.0e-6f;

struct Roots
{
    Root values[6];
    int count = 0;

    void append(const Polynomial& p) noexcept
    {
        double re[Polynomial::maxCount], im[Polynomial::maxCount];
        p.findRoots(re, im);

        // A polynomial with count coefficients has count - 1 roots, so a constant adds none; the
        // second test keeps the array from overflowing.
        for (int i = 0; i < p.count - 1 && count < 6; ++i)
            values[count++] = {static_cast<float>(re[i]), static_cast<float>(im[i])};
    }
};

bool isComplex(Root r) noexcept
{
    return std::abs(r.imag()) > complexThreshold;
}

// s^2 + m s + c, and the real root left over.
struct QuadraticAndReal
{
    float m, c, real;
};

QuadraticAndReal fromPair(Root pairRoot, float real) noexcept
{
    // Multiplies out (s - r)(s - conj r), where std::norm is the squared magnitude: -1 + 2i gives
    // m = 2 and c = 5.
    return {-2.0f * pairRoot.real(), std::norm(pairRoot), real};
}

QuadraticAndReal splitThree(const Root* r) noexcept
{
    if (isComplex(r[0]))
        return fromPair(r[0], r[2].real());

    // With a real root first, the conjugates fill places 1 and 2, as when A is linear and B holds
    // the pair.
    if (isComplex(r[1]))
        return fromPair(r[1], r[0].real());

    if (isComplex(r[2]))
        return fromPair(r[2], r[0].real());

    // Three real roots -1, -2, -3 give m = 5, c = 6 and leave -1 for the first-order section.
    return {-(r[1].real() + r[2].real()), r[1].real() * r[2].real(), r[0].real()};
}

float leadOf(const Polynomial& p) noexcept
{
    return p.coefficient[p.count - 1];
}

// Plain bilinear transform in float of (q2 s^2 + q1 s + q0) / (dLead (s^2 + dm s + dc)).
void setBilinearFloat(BiquadSection& biquad, float q2, float q1, float q0, float dLead, float dm,
                      float dc) noexcept
{
    const auto k = 2.0f * biquad.sampleRate;
    const auto kk = k * k;
    // The unnormalised a0 after s = k (1 - z^-1) / (1 + z^-1); dividing by it makes a0 one. a1 and
    // a2 are stored negated, for a recursion that adds its feedback terms.
    const auto d = dLead * kk + dLead * dc + dm * dLead * k;
    biquad.b0 = (q1 * k + q0 + q2 * kk) / d;
    biquad.b1 = 2.0f * (q0 - q2 * kk) / d;
    biquad.b2 = (q0 + q2 * kk - q1 * k) / d;
    biquad.a1 = -2.0f * (dLead * dc - dLead * kk) / d;
    biquad.a2 = (dm * dLead * k - dLead * kk - dLead * dc) / d;
}
} // namespace

void splitAnalogToSections(BiquadSection& biquad, FirstOrderSection& firstOrder,
                           const Polynomial& numerator, const Polynomial& denominator,
                           bool corrected) noexcept
{
    Polynomial one;
    one.coefficient[0] = 1.0f;
    splitAnalogProductToSections(biquad, firstOrder, numerator, one, denominator, one, corrected);
}

void splitAnalogProductToSections(BiquadSection& biquad, FirstOrderSection& firstOrder,
                                  const Polynomial& numeratorA, const Polynomial& numeratorB,
                                  const Polynomial& denominatorA, const Polynomial& denominatorB,
                                  bool corrected) noexcept
{
    const auto numeratorDegree = numeratorA.count + numeratorB.count - 2;
    const auto denominatorDegree = denominatorA.count + denominatorB.count - 2;
    assert(denominatorDegree == 3 && numeratorDegree <= 3);

    // Tested before any root is taken, so that builds without assert still leave both sections in
    // a defined state.
    if (denominatorDegree != 3 || numeratorDegree > 3)
    {
        biquad.setPassThrough();
        firstOrder.setPassThrough();
        return;
    }

    Roots numeratorRoots, denominatorRoots;
    numeratorRoots.append(numeratorA);
    numeratorRoots.append(numeratorB);
    denominatorRoots.append(denominatorA);
    denominatorRoots.append(denominatorB);

    const auto nLead = leadOf(numeratorA) * leadOf(numeratorB);
    const auto dLead = leadOf(denominatorA) * leadOf(denominatorB);
    const auto poles = splitThree(denominatorRoots.values);
    const auto* zeros = numeratorRoots.values;

    // The biquad's numerator q2 s^2 + q1 s + q0 and the first-order numerator numS s + num0.
    float q2 = 0.0f, q1 = 0.0f, q0 = 0.0f, numS = 0.0f, num0 = -poles.real;

    switch (numeratorDegree)
    {
        case 0:
            // The first-order section is -p / (s - p) here, so the biquad divides out the factor
            // -p: with nLead = 6 and p = -2, q0 = 3, and 3 times 2 restores 6.
            q0 = nLead / -poles.real;
            break;
        case 1:
            q0 = nLead;
            numS = 1.0f;
            num0 = -zeros[0].real();
            break;
        case 2:
        {
            const auto scale = nLead / -poles.real;
            // Two roots are either conjugates or both real, so testing the first one is enough.
            const auto m = isComplex(zeros[0]) ? -2.0f * zeros[0].real()
                                               : -(zeros[0].real() + zeros[1].real());
            const auto c =
                isComplex(zeros[0]) ? std::norm(zeros[0]) : zeros[0].real() * zeros[1].real();
            q2 = scale;
            q1 = scale * m;
            q0 = scale * c;
            break;
        }
        default:
        {
            const auto split = splitThree(zeros);
            q2 = nLead;
            q1 = nLead * split.m;
            q0 = nLead * split.c;
            numS = 1.0f;
            num0 = -split.real;
            break;
        }
    }

    // The corrected design takes the denominator multiplied out, whereas setBilinearFloat applies
    // dLead to m and c itself.
    if (corrected)
        biquad.setAnalogCorrected(biquad.sampleRate, q2, q1, q0, dLead, dLead * poles.m,
                                  dLead * poles.c);
    else
        setBilinearFloat(biquad, q2, q1, q0, dLead, poles.m, poles.c);

    firstOrder.setAnalogMatched(numS, num0, 1.0, -poles.real);
}
