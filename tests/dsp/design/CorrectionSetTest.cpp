/*
 * Compares digital second-order sections, designed from analog prototypes with and without a
 * correction, against the exact response of the prototype. The helpers build a prototype, turn it
 * into a corrected or a plain section and read both magnitudes in dB; the tests then bound the
 * corrected error, relate it to the plain one and check that the poles stay stable. Further tests
 * cover the steps underneath: sorting numerators into kinds, measuring a prototype into table
 * coordinates and looking up the factors. Fixed cases, a regular sweep and seeded random
 * prototypes share the same helpers.
 */
#include "dsp/design/CorrectionSet.h"

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/BiquadraticFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
constexpr double twoPi = 6.283185307179586;

// An analog transfer function (b2 s^2 + b1 s + b0) / (a2 s^2 + a1 s + a0). The field order is
// relied on by the brace initialisers below.
struct Prototype
{
    double b2, b1, b0, a2, a1, a0;

    // Evaluates the ratio on the imaginary axis, s = j 2 pi f, in double precision, which makes it
    // the reference for the float sections.
    double magnitudeDb(double f) const
    {
        const std::complex<double> s(0.0, twoPi * f);
        return 20.0 * std::log10(std::abs((b2 * s * s + b1 * s + b0) / (a2 * s * s + a1 * s + a0)));
    }
};

// The gain factor is taken from the absolute level, so it is at least 1, and a cut is the exact
// inverse of the boost of the same size. At the centre s^2 + w^2 vanishes and only the s terms
// remain, whose ratio is the gain: +12 dB gives a = 3.98.
Prototype peak(double gainDb, double f, double q)
{
    const auto a = std::pow(10.0, std::abs(gainDb) / 20.0), w = twoPi * f;
    return gainDb > 0 ? Prototype{1, a * w / q, w * w, 1, w / q, w * w}
                      : Prototype{1, w / q, w * w, 1, a * w / q, w * w};
}

// Gain 1 at 0 Hz and gain q at f itself, where w^2 / (w^2 / q) is left: Q 2 gives about +6 dB.
Prototype lowPass(double f, double q)
{
    const auto w = twoPi * f;
    return {0, 0, w * w, 1, w / q, w * w};
}

BiquadSection corrected(const Prototype& p, float rate)
{
    BiquadSection s;
    s.sampleRate = rate;
    s.setAnalogCorrected(rate, float(p.b2), float(p.b1), float(p.b0), float(p.a2), float(p.a1),
                         float(p.a0));
    return s;
}

BiquadSection plain(const Prototype& p, float rate)
{
    BiquadSection s;
    s.sampleRate = rate;
    s.setAnalog(p.b2, p.b1, p.b0, p.a2, p.a1, p.a0);
    return s;
}

double db(const BiquadSection& s, double f)
{
    return 20.0 * std::log10(s.magnitudeAt(float(f)));
}

// Both comparisons are false for NaN, so a section with NaN feedback coefficients counts as
// unstable. With a2 = -0.9 the limit for a1 is 1.9: 1.8 passes, 1.95 puts a pole outside the
// circle.
bool isStable(const BiquadSection& s)
{
    // Poles of z^2 - a1 z - a2 inside the unit circle.
    return std::abs(s.a2) < 1.0f && std::abs(s.a1) < 1.0f - s.a2;
}
} // namespace

TEST(CorrectionSet, CorrectedPeaksAndLowPassesLandOnTheAnalogResponse)
{
    struct Case
    {
        const char* what;
        Prototype prototype;
        float rate;
        double at;
        double toleranceDb;
    };

    const Case cases[] = {
        {"+12 dB peak at 10 kHz, Q 1", peak(12, 10000, 1), 44100, 10000, 0.2},
        {"-9 dB cut at 15 kHz, Q 2", peak(-9, 15000, 2), 44100, 15000, 0.4},
        {"low-pass at 12 kHz, Q 2", lowPass(12000, 2), 44100, 12000, 0.2},
        {"+6 dB peak at 1 kHz, Q 0.7", peak(6, 1000, 0.7), 48000, 1000, 0.05},
        {"+18 dB peak at 16 kHz, Q 4", peak(18, 16000, 4), 48000, 16000, 0.5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto fixed = corrected(c.prototype, c.rate);
        const auto analog = c.prototype.magnitudeDb(c.at);
        EXPECT_NEAR(db(fixed, c.at), analog, c.toleranceDb);
        // The 0.01 dB of slack is for cases such as the 1 kHz peak, where the plain transform is
        // already close and rounding could decide the order.
        EXPECT_LT(std::abs(db(fixed, c.at) - analog),
                  std::abs(db(plain(c.prototype, c.rate), c.at) - analog) + 0.01);
        EXPECT_TRUE(isStable(fixed));
    }

    // Above the centre the uncorrected peak collapses (0.66 dB at 20 kHz where the prototype has
    // 7.46 dB); the corrected one stays close.
    const auto high = peak(12, 10000, 1);
    EXPECT_NEAR(db(corrected(high, 44100), 20000), high.magnitudeDb(20000), 1.0);

    // Close to the Nyquist frequency the tables' steps limit the match, but it still beats the
    // plain transform by far.
    const auto nearNyquist = peak(15, 18000, 4);
    // A peak prototype has exactly its nominal gain at its centre, so 15.0 can stand for its
    // response here.
    EXPECT_LT(std::abs(db(corrected(nearNyquist, 44100), 18000) - 15.0),
              0.3 * std::abs(db(plain(nearNyquist, 44100), 18000) - 15.0));
}

TEST(CorrectionSet, DesignsAcrossTheUsualRangeStayCloseToTheirPrototypes)
{
    // Up to 0.36 fs; above it the factors change faster than the tables' steps.
    for (const float rate : {44100.0f, 96000.0f})
        for (double f = 30.0; f < 0.36 * rate; f *= 1.7)
            for (double q : {0.5, 0.707, 2.0, 6.0})
                for (double gainDb : {-15.0, -3.0, 4.0, 15.0})
                {
                    // The sweep makes 416 designs (12 centre frequencies at 44.1 kHz, 14 at 96
                    // kHz, 16 shapes each), so a failure has to name its own.
                    SCOPED_TRACE(testing::Message() << rate << " Hz: " << f << " Hz, Q " << q
                                                    << ", " << gainDb << " dB");
                    const auto p = peak(gainDb, f, q);
                    const auto fixed = corrected(p, rate);
                    ASSERT_TRUE(isStable(fixed));
                    EXPECT_NEAR(db(fixed, f), p.magnitudeDb(f), 0.6);
                }
}

TEST(CorrectionSet, EveryKindStaysStableAndFollowsItsPrototypeAtLeastAsWellAsThePlainTransform)
{
    // Seeded random prototypes of each numerator pattern over the usual range (fs / 1000 to
    // 0.36 fs, Q 0.3 to 5, levels and zeros within 20 dB). The difference is linear, relative to
    // the prototype's peak, so that the steep sides of a notch do not dominate it.
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Largest linear magnitude error from 20 Hz to 0.45 of the rate in 2 % steps, divided by the
    // prototype's highest gain on the same steps. A result of 0.1 means a tenth of that peak.
    const auto worstDifference = [](const BiquadSection& s, const Prototype& p, float rate)
    {
        double worst = 0.0, peakGain = 0.0;

        for (double f = 20.0; f < 0.45 * rate; f *= 1.02)
        {
            const auto analog = std::pow(10.0, p.magnitudeDb(f) / 20.0);
            peakGain = std::max(peakGain, analog);
            worst = std::max(worst, std::abs(double(s.magnitudeAt(float(f))) - analog));
        }

        return worst / peakGain;
    };

    for (int kind = 0; kind < 6; ++kind)
    {
        for (int trial = 0; trial < 1500; ++trial)
        {
            const float rate = trial % 2 == 0 ? 44100.0f : 96000.0f;
            // An even draw in the exponent spreads the frequencies evenly over the octaves: at
            // 44.1 kHz from 44.1 Hz to 15876 Hz. The Q below is drawn the same way, with sqrt(0.3
            // * 5) = 1.22 in the middle.
            const auto f0 = rate / 1000.0 * std::pow(360.0, unit(random));
            const auto q = 0.3 * std::pow(5.0 / 0.3, unit(random));
            const auto gainDb = -20.0 + 40.0 * unit(random);
            const auto ratio = std::pow(10.0, gainDb / 20.0);
            const auto w = twoPi * f0;
            // The order must match the shape number in the trace. Ratio runs from 0.1 to 10 and
            // moves the zeros: the notch's pair lies at w / sqrt(ratio), the low-zero's single
            // zero at w * ratio, and the high-zero has one zero at 0 Hz and one at w * ratio.
            const Prototype shapes[] = {
                peak(gainDb, f0, q),                    // general
                {ratio, 0, w * w, 1, w / q, w * w},     // notch (a shelf-like pair of zeros)
                lowPass(f0, q),                         // low-pass
                {1, 0, 0, 1, w / q, w * w},             // high-pass
                {0, w / ratio, w * w, 1, w / q, w * w}, // low-zero
                {1, w * ratio, 0, 1, w / q, w * w},     // high-zero
            };
            const auto& p = shapes[kind];
            const auto fixed = corrected(p, rate);
            SCOPED_TRACE(testing::Message() << "shape " << kind << " at " << rate << " Hz: f0 "
                                            << f0 << " Hz, Q " << q << ", " << gainDb << " dB");
            // The fatal form ends the test at the first bad design instead of reporting up to 9000
            // of them.
            ASSERT_TRUE(isStable(fixed));
            ASSERT_LT(worstDifference(fixed, p, rate),
                      worstDifference(plain(p, rate), p, rate) + 0.1);
        }
    }
}

TEST(CorrectionSet, LookupsNearTheBottomOfTheRangeBarelyCorrect)
{
    BiquadraticFilter filter;
    const auto p = peak(6, 1000, 0.7);
    // The steps build on each other: the denominator is normalised before the prototype is
    // measured, and the measure then gives the table coordinates.
    filter.setAnalog(p.b2, p.b1, p.b0, p.a2, p.a1, p.a0);
    normaliseDenominator(filter);
    AnalogMeasure measure;
    measureAnalogPrototype(measure, filter, 48000);
    double coordinates[4];
    // Fatal because the lookup below reads the array, which starts uninitialised; the general kind
    // has to fill all four entries.
    ASSERT_EQ(getCorrectionCoordinates(CorrectionKind::general, measure, 48000, coordinates), 4);

    const auto factors = CorrectionSet::get(CorrectionKind::general).lookup(coordinates);
    EXPECT_NEAR(factors.g0, 1.0, 0.006);
    EXPECT_NEAR(factors.g1, 1.0, 0.006);
    EXPECT_NEAR(factors.g2, 1.0, 0.006);
}

TEST(CorrectionSet, EveryKindIsPickedByItsNumeratorPattern)
{
    // The triples are b2, b1, b0, and the first eight rows cover each combination of zero and
    // non-zero. The last row shows that NaN counts as a present coefficient.
    const std::pair<CorrectionKind, std::array<double, 3>> cases[] = {
        {CorrectionKind::highPass, {1, 0, 0}},   {CorrectionKind::lowPass, {0, 0, 1}},
        {CorrectionKind::notch, {1, 0, 1}},      {CorrectionKind::lowZero, {0, 1, 1}},
        {CorrectionKind::bandPass, {0, 1, 0}},   {CorrectionKind::general, {1, 1, 1}},
        {CorrectionKind::highZero, {1, 1, 0}},   {CorrectionKind::none, {0, 0, 0}},
        {CorrectionKind::highZero, {1, NAN, 0}},
    };

    for (const auto& [kind, b] : cases)
        EXPECT_EQ(classifyNumerator(b[0], b[1], b[2]), kind);
}

TEST(CorrectionSet, PassThroughsAndUncorrectablePrototypes)
{
    BiquadSection s;
    // A non-zero b1 beforehand makes sure that the pass-through comes from the design call and not
    // from the section's initial state. Levels of 0.005 dB and -0.009 dB are small enough to count
    // as no change.
    s.b1 = 0.3f;
    s.setPeakCorrected(44100, 0.005f, 1000, 1);
    EXPECT_TRUE(s.isPassThrough());
    s.b1 = 0.3f;
    s.setHighShelfCorrected(44100, -0.009f, 1000, 1, 1);
    EXPECT_TRUE(s.isPassThrough());

    // All-zero numerator, a prototype without positive damping, and one whose centre lies at
    // 0 Hz: all transformed uncorrected.
    const Prototype uncorrectable[] = {
        {0, 0, 0, 1, 6000, 4e8}, {1, 100, 4e8, 1, -6000, 4e8}, {0, 0, 1, 1, 1, 0}};

    for (const auto& p : uncorrectable)
    {
        const auto c = corrected(p, 44100), u = plain(p, 44100);
        EXPECT_FLOAT_EQ(c.b0, u.b0);
        EXPECT_FLOAT_EQ(c.b1, u.b1);
        EXPECT_FLOAT_EQ(c.b2, u.b2);
        EXPECT_FLOAT_EQ(c.a1, u.a1);
        EXPECT_FLOAT_EQ(c.a2, u.a2);
    }
}

TEST(CorrectionSet, ScalingThePrototypeChangesNothingAndExtremesExtrapolateToStableSections)
{
    const auto p = peak(9, 3000, 1.5);
    // A factor common to numerator and denominator cancels in the transfer function. The small
    // tolerance leaves room for float rounding of the scaled coefficients.
    const Prototype scaled{3 * p.b2, 3 * p.b1, 3 * p.b0, 3 * p.a2, 3 * p.a1, 3 * p.a0};
    const auto a = corrected(p, 48000), b = corrected(scaled, 48000);
    EXPECT_NEAR(a.b0, b.b0, 1e-6);
    EXPECT_NEAR(a.a1, b.a1, 1e-6);
    EXPECT_NEAR(a.a2, b.a2, 1e-6);

    // Above fs (u > 1) and beyond Q 10 (v < 0): outside every axis.
    for (const auto& extreme : {peak(6, 60000, 1), lowPass(50000, 0.7), peak(-12, 2000, 30)})
    {
        const auto s = corrected(extreme, 48000);
        // Only the b coefficients need the explicit test, since a NaN or infinite a1 or a2 already
        // fails isStable.
        EXPECT_TRUE(std::isfinite(s.b0) && std::isfinite(s.b1) && std::isfinite(s.b2));
        EXPECT_TRUE(isStable(s));
    }
}
