/*
 * Checks how an analog transfer function with a third-order denominator is divided into a
 * second-order and a first-order digital section in series. Polynomials are built and multiplied
 * by small helpers, split into the two sections, and the product of the section magnitudes is
 * compared in dB with the analog ratio. One test looks at which pole goes to which section; the
 * others look at the combined response, the variant that takes factored polynomials, and the
 * result for a denominator of too low a degree.
 */
#include "dsp/design/SectionSplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <vector>

namespace
{
using Complex = std::complex<double>;
constexpr double twoPi = 6.283185307179586;
constexpr float rate = 48000.0f;

// Index i holds the coefficient of s^i, so {w1, 1} is s + w1. The count doubles as the write
// position and therefore has to start from 0.
Polynomial makePolynomial(std::initializer_list<double> ascending)
{
    Polynomial p;
    p.count = 0;

    for (double c : ascending)
        p.coefficient[p.count++] = static_cast<float>(c);

    return p;
}

// Horner's scheme from the highest power down, in double precision; an empty polynomial gives 0.
Complex evaluate(const Polynomial& p, Complex s)
{
    Complex sum = 0.0;

    for (int i = p.count - 1; i >= 0; --i)
        sum = sum * s + static_cast<double>(p.coefficient[i]);

    return sum;
}

// |N(j w) / D(j w)| in dB against the two sections in series at f.
double analogDb(const Polynomial& n, const Polynomial& d, double f)
{
    const Complex s(0.0, twoPi * f);
    return 20.0 * std::log10(std::abs(evaluate(n, s) / evaluate(d, s)));
}

double sectionsDb(const BiquadSection& b, const FirstOrderSection& f1, double f)
{
    return 20.0 * std::log10(b.magnitudeAt(float(f)) * f1.magnitudeAt(float(f)));
}

struct Split
{
    BiquadSection biquad;
    FirstOrderSection firstOrder;
};

// The splitter takes no rate argument, so both sections get their sample rate before the call.
Split split(const Polynomial& n, const Polynomial& d, bool corrected)
{
    Split s;
    s.biquad.sampleRate = rate;
    s.firstOrder.sampleRate = rate;
    splitAnalogToSections(s.biquad, s.firstOrder, n, d, corrected);
    return s;
}

// Each pair of terms adds to the power i + j, so counts of 2 and 3 give 4, a cubic. The sums build
// up in a fresh Polynomial and rely on its coefficients starting at zero.
Polynomial times(const Polynomial& a, const Polynomial& b)
{
    Polynomial p;
    p.count = a.count + b.count - 1;

    for (int i = 0; i < a.count; ++i)
        for (int j = 0; j < b.count; ++j)
            p.coefficient[i + j] += a.coefficient[i] * b.coefficient[j];

    return p;
}

const double w1 = twoPi * 200.0, w2 = twoPi * 1500.0, w3 = twoPi * 6000.0;
} // namespace

TEST(SectionSplit, ThreeRealPolesGiveTheFirstRootToTheFirstOrderSection)
{
    // (s + w1)(s + w2)(s + w3): Newton from -30 finds w1's root first, so it becomes the
    // first-order pole, and the biquad takes the other two.
    const auto d =
        times(makePolynomial({w1, 1}), times(makePolynomial({w2, 1}), makePolynomial({w3, 1})));
    // The product of the three pole frequencies equals the denominator's constant term, so the
    // gain at 0 Hz is 1.
    const auto n = makePolynomial({w1 * w2 * w3});
    const auto s = split(n, d, false);

    FirstOrderSection expectedFirst;
    expectedFirst.sampleRate = rate;
    // This is w1 / (s + w1), the low-pass expected to carry the whole first-order share with unity
    // gain.
    expectedFirst.setAnalogMatched(0.0, w1, 1.0, w1);
    EXPECT_NEAR(s.firstOrder.a1, expectedFirst.a1, 1e-4);
    EXPECT_NEAR(s.firstOrder.b0, expectedFirst.b0, 1e-4);
    EXPECT_NEAR(s.firstOrder.magnitudeAt(1.0f), 1.0f, 1e-3) << "unity gain at DC";

    BiquadSection expectedBiquad;
    expectedBiquad.sampleRate = rate;
    // The two remaining poles multiplied out: (s + w2)(s + w3) = s^2 + (w2 + w3) s + w2 w3.
    expectedBiquad.setAnalog(0.0, 0.0, w2 * w3, 1.0, w2 + w3, w2 * w3);
    EXPECT_NEAR(s.biquad.a1, expectedBiquad.a1, 1e-4);
    EXPECT_NEAR(s.biquad.a2, expectedBiquad.a2, 1e-4);
    EXPECT_NEAR(s.biquad.b0, expectedBiquad.b0, 1e-5);
}

TEST(SectionSplit, EveryNumeratorDegreeKeepsTheTransferFunction)
{
    // A third-order Butterworth-like denominator with a complex pair, over numerators of degree
    // 0 to 3; the sections together must follow the analog response where the transform is
    // accurate, with or without the correction.
    const auto d = times(makePolynomial({w2, 1}), makePolynomial({w2 * w2, w2, 1}));
    // In factored form these are w2^3, then w2^2 (s + w1), then w2 (s^2 + 0.3 w1 s + w1^2) with a
    // complex zero pair, then (s + w3)(s^2 + 0.5 w1 s + w1^2), and s^3. They give the splitter
    // real and complex zeros to distribute.
    const std::vector<Polynomial> numerators = {
        makePolynomial({w2 * w2 * w2}),
        makePolynomial({w2 * w2 * w1, w2 * w2}),
        makePolynomial({w2 * w1 * w1, w2 * 0.3 * w1, w2}),
        makePolynomial({w1 * w1 * w3, w1 * w1 + 0.5 * w1 * w3, w3 + 0.5 * w1, 1}),
        makePolynomial({0, 0, 0, 1}), // a high-pass: three zeros at DC
    };

    for (const bool corrected : {false, true})
        for (size_t i = 0; i < numerators.size(); ++i)
        {
            SCOPED_TRACE(testing::Message()
                         << "numerator " << i << (corrected ? ", corrected" : ""));
            const auto s = split(numerators[i], d, corrected);

            for (double f : {50.0, 300.0, 1000.0, 1500.0})
                EXPECT_NEAR(sectionsDb(s.biquad, s.firstOrder, f), analogDb(numerators[i], d, f),
                            0.1)
                    << f << " Hz";
        }
}

TEST(SectionSplit, TheCorrectedSplitFollowsAHighCornerBetter)
{
    // The corner lies at 14 of the 24 kHz below Nyquist, where the plain transform is visibly off.
    // The prototype has a gain of sqrt(2) there, about +3 dB, and the correction must at least
    // halve the error.
    const double wc = twoPi * 14000.0;
    const auto d = times(makePolynomial({wc, 1}), makePolynomial({wc * wc, 0.5 * wc, 1}));
    const auto n = makePolynomial({wc * wc * wc});
    const auto plain = split(n, d, false), corrected = split(n, d, true);
    const auto analog = analogDb(n, d, 14000.0);

    EXPECT_LT(std::abs(sectionsDb(corrected.biquad, corrected.firstOrder, 14000.0) - analog),
              0.5 * std::abs(sectionsDb(plain.biquad, plain.firstOrder, 14000.0) - analog));
}

TEST(SectionSplit, TheProductFormMultipliesItsFactors)
{
    const auto nA = makePolynomial({w1, 1}), nB = makePolynomial({3.0});
    const auto dA = makePolynomial({w2, 1}), dB = makePolynomial({w3 * w3, 0.7 * w3, 1});
    Split product, whole;
    product.biquad.sampleRate = whole.biquad.sampleRate = rate;
    product.firstOrder.sampleRate = whole.firstOrder.sampleRate = rate;
    splitAnalogProductToSections(product.biquad, product.firstOrder, nA, nB, dA, dB, false);
    // The reference multiplies the same factors first, so both calls describe one transfer
    // function and may differ only by rounding.
    splitAnalogToSections(whole.biquad, whole.firstOrder, times(nA, nB), times(dA, dB), false);

    for (double f : {20.0, 500.0, 3000.0, 12000.0})
        EXPECT_NEAR(sectionsDb(product.biquad, product.firstOrder, f),
                    sectionsDb(whole.biquad, whole.firstOrder, f), 0.01);
}

TEST(SectionSplit, UnsupportedDegreesGivePassThroughs)
{
    Split s;
    // Values other than a pass-through's, so that the checks below can only succeed if the call
    // overwrites them.
    s.biquad.b0 = 3.0f;
    s.firstOrder.b0 = 3.0f;
    const auto quadratic = makePolynomial({1, 1, 1});
#ifdef NDEBUG
    splitAnalogToSections(s.biquad, s.firstOrder, makePolynomial({1}), quadratic, false);
    EXPECT_TRUE(s.biquad.isPassThrough());
    EXPECT_EQ(s.firstOrder.b0, 1.0f);
    EXPECT_EQ(s.firstOrder.a1, 0.0f);
#else
    // Without NDEBUG the call is expected to end the process. The death test runs it in a child
    // process, so the sections here keep their values.
    EXPECT_DEATH(
        splitAnalogToSections(s.biquad, s.firstOrder, makePolynomial({1}), quadratic, false), "");
#endif
}
