/*
 * Filters 32-sample blocks through second-order sections and computes their coefficients from
 * analog prototypes. A block run first turns all the input into feed-forward sums, then resolves
 * the feedback four samples at a time, and finally stores the output history. The designs end in
 * setAnalog, in setAnalogCorrected or in a product of two matched first-order sections. Designs
 * without a rate argument read sampleRate, so it has to be set before they are called.
 */
#include "dsp/filters/BiquadSection.h"

#include "dsp/design/CorrectionSet.h"
#include "dsp/filters/BiquadraticFilter.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/FourLanes.h"
#include "dsp/filters/SectionPairLanes.h"
#include "dsp/core/CpuFeatures.h"
#include "dsp/filters/SectionRunWeights.h"

#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;
// Compared with decibels in most designs but with linear gains in setShelfPair, where 0.01 is
// about 0.09 dB.
constexpr float passThroughTolerance = 0.01f;

// Stores the product of two first-order sections (c0 + c1 z^-1) / (1 - e1 z^-1).
void setProduct(BiquadSection& section, const FirstOrderSection& a,
                const FirstOrderSection& b) noexcept
{
    // Multiplying out (1 - p z^-1)(1 - q z^-1) gives 1 - (p + q) z^-1 + p q z^-2. Feedback is
    // stored with the sign it is added with, so a2 takes the minus: 0.5 and 0.25 give a1 = 0.75
    // and a2 = -0.125.
    section.b0 = a.b0 * b.b0;
    section.b1 = a.b0 * b.b1 + b.b0 * a.b1;
    section.b2 = a.b1 * b.b1;
    section.a1 = a.a1 + b.a1;
    section.a2 = -a.a1 * b.a1;
}

// (b2 s^2 + b1 s + b0) / (a2 s^2 + a1 s + a0)
struct AnalogBiquad
{
    double b2, b1, b0, a2, a1, a0;
};

AnalogBiquad peakPrototype(float gainDb, float f, float q) noexcept
{
    // The absolute value keeps a at 1 or more; the sign of gainDb only decides which side a
    // widens. At s = jw the s^2 and w^2 terms cancel and the ratio of the middle terms remains, so
    // 20 dB gives 10 and -20 dB gives 1/10, the exact reciprocal curve.
    const auto a = std::pow(10.0, std::abs(gainDb) / 20.0);
    const auto w = static_cast<double>(twoPi) * f;
    const auto plain = w / q;

    if (gainDb > 0.0f)
        return {1.0, a * plain, w * w, 1.0, plain, w * w};

    return {1.0, plain, w * w, 1.0, a * plain, w * w};
}

AnalogBiquad highShelfPrototype(float gainDb, float f, float q1, float q2) noexcept
{
    // Dividing by 40 makes a the square root of the linear gain, so a * a is the full shelf. For
    // 20 dB, a * a = 10: the s^2 ratio gives 10 at high frequencies and the constant terms give 1
    // at DC. The cut form is the reciprocal of the equal boost, with both polynomials scaled by a
    // * a.
    const auto a = std::pow(10.0, gainDb / 40.0);
    const auto w = 2.0 * static_cast<double>(pi) * f;

    if (a > 1.0)
        return {a * a, a * w / q1, w * w, 1.0, w / q2, w * w};

    return {a * a, a * a * w / q2, a * a * w * w, 1.0, a * w / q1, a * a * w * w};
}

FirstOrderSection matchedFirstOrder(float sampleRate, double numS, double num0, double denS,
                                    double den0) noexcept
{
    FirstOrderSection section;
    section.sampleRate = sampleRate;
    section.setAnalogMatched(numS, num0, denS, den0);
    return section;
}

/** One section's run over a 32-sample block. The constructor takes the feed-forward sums
    b0 x + b1 x1 + b2 x2 of the whole block, four samples at a time, before any output is
    written (so out may be in); step() then runs the feedback for the next four samples (see
    BiquadRunWeights; the shifted adds stay off the critical path). */
class BiquadBlockRun
{
public:
    BiquadBlockRun(BiquadSection& s, const float* in) noexcept : section(s)
    {
        const __m128 gain0 = _mm_set1_ps(s.b0), gain1 = _mm_set1_ps(s.b1);
        const __m128 gain2 = _mm_set1_ps(s.b2);
        const auto feedForward = [&](__m128 x, __m128 previous, __m128 beforePrevious)
        {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(gain0, x), _mm_mul_ps(gain1, previous)),
                              _mm_mul_ps(gain2, beforePrevious));
        };
        // The first group reaches back before the block, so its delayed inputs come partly from
        // the section's history. Later groups find theirs in the block itself: at i = 4 the
        // delayed loads start at in[3] and in[2].
        _mm_store_ps(forward, feedForward(_mm_loadu_ps(in), _mm_setr_ps(s.x1, in[0], in[1], in[2]),
                                          _mm_setr_ps(s.x2, s.x1, in[0], in[1])));
        for (int i = 4; i < 32; i += 4)
            _mm_store_ps(forward + i, feedForward(_mm_loadu_ps(in + i), _mm_loadu_ps(in + i - 1),
                                                  _mm_loadu_ps(in + i - 2)));
        // Taken now because an in-place run overwrites in[30] and in[31] before finish() is
        // called.
        s.x1 = in[31];
        s.x2 = in[30];

        const BiquadRunWeights weights(s);
        spread1 = _mm_set1_ps(weights.spread1);
        spread2 = _mm_set1_ps(weights.spread2);
        spread3 = _mm_set1_ps(weights.spread3);
        bothWeights = _mm_loadu_ps(weights.fromBoth);
        beforeLastWeights = _mm_loadu_ps(weights.fromBeforeLast);
        last = _mm_set1_ps(s.y1);
        beforeLast = _mm_set1_ps(s.y2);
    }

    /** The next four outputs, into out[0..3]. */
    void step(float* out) noexcept
    {
        // The recursion is unrolled across the group: each output is built from feed-forward sums
        // of this group plus the two outputs before it, so no lane waits for its neighbour.
        const __m128 sums = _mm_load_ps(forward + position);
        const __m128 spread =
            _mm_add_ps(_mm_add_ps(sums, _mm_mul_ps(spread1, fourLanes::shiftUp<1>(sums))),
                       _mm_add_ps(_mm_mul_ps(spread2, fourLanes::shiftUp<2>(sums)),
                                  _mm_mul_ps(spread3, fourLanes::shiftUp<3>(sums))));
        // Weights p on last and q on beforeLast are applied as (p + q) last + q (beforeLast -
        // last). The value is the same, but when successive outputs are nearly equal, two large
        // opposing products do not have to cancel.
        const __m128 history =
            _mm_add_ps(_mm_mul_ps(bothWeights, last),
                       _mm_mul_ps(beforeLastWeights, _mm_sub_ps(beforeLast, last)));
        const __m128 y = _mm_add_ps(spread, history);
        _mm_storeu_ps(out, y);
        // Lanes 3 and 2 hold the newest two outputs, which feed the next group. Steps must
        // therefore run in order, and eight of them use up the 32 sums.
        last = fourLanes::broadcast<3>(y);
        beforeLast = fourLanes::broadcast<2>(y);
        position += 4;
    }

    /** Stores the last two outputs in the section. */
    void finish() noexcept
    {
        // Until this runs, the section has new input history but old output history, so it must
        // follow the last step before the section is used again.
        section.y1 = _mm_cvtss_f32(last);
        section.y2 = _mm_cvtss_f32(beforeLast);
    }

private:
    BiquadSection& section;
    // The aligned store and load instructions used on this array require 16-byte alignment.
    alignas(16) float forward[32];
    __m128 spread1, spread2, spread3, bothWeights, beforeLastWeights, last, beforeLast;
    int position = 0;
};

/** Asked once, when the library is loaded, so that the audio thread only reads it. */
const bool hasAvx2 = cpufeatures::hasAvx2();
} // namespace

void BiquadSection::processBlock(float* data) noexcept
{
    processBlockTo(data, data);
}

void BiquadSection::processBlockTo(float* out, const float* in) noexcept
{
    BiquadBlockRun run(*this, in);
    for (int i = 0; i < 32; i += 4)
        run.step(out + i);
    run.finish();
}

void BiquadSection::processTwoBlocksTo(BiquadSection& first, float* firstOut, const float* firstIn,
                                       BiquadSection& second, float* secondOut,
                                       const float* secondIn) noexcept
{
    if (hasAvx2)
    {
        // The two sections in the halves of AVX2 vectors: the same floats, half the operations.
        sectionPairLanes::runBlocks<sectionPairLanes::BiquadPair>(first, firstOut, firstIn, second,
                                                                  secondOut, secondIn);
        return;
    }

    // The sections must be distinct objects: both runs read their output history here, before
    // either one stores its result.
    BiquadBlockRun firstRun(first, firstIn), secondRun(second, secondIn);
    fourLanes::runSideBySide(firstRun, firstOut, secondRun, secondOut);
}

float BiquadSection::magnitudeAt(float f) const noexcept
{
    // Numerator and denominator are both multiplied by z^2, which has magnitude 1 on the unit
    // circle, so only positive powers remain. At half the sample rate this reduces to |b0 - b1 +
    // b2| / |1 + a1 - a2|.
    const auto w = twoPi * f / sampleRate;
    const auto c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2.0f * w);
    const auto numRe = b0 * c2 + b1 * c1 + b2;
    const auto numIm = 2.0f * b0 * c1 * s1 + b1 * s1;
    const auto denRe = c2 - a1 * c1 - a2;
    const auto denIm = 2.0f * c1 * s1 - a1 * s1;
    return std::sqrt((numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm));
}

void BiquadSection::setAnalog(double nb2, double nb1, double nb0, double da2, double da1,
                              double da0) noexcept
{
    // Substitutes s = k (1 - z^-1) / (1 + z^-1) and clears the fractions; dividing by d, which
    // must not be zero, makes the leading denominator coefficient 1. DC gain stays nb0 / da0, but
    // frequencies are compressed: at 48 kHz a 12 kHz feature lands near 10.2 kHz.
    const auto k = 2.0 * sampleRate;
    const auto kk = k * k;
    const auto d = da2 * kk + da1 * k + da0;
    b0 = static_cast<float>((nb2 * kk + nb1 * k + nb0) / d);
    b1 = static_cast<float>(2.0 * (nb0 - nb2 * kk) / d);
    b2 = static_cast<float>((nb2 * kk - nb1 * k + nb0) / d);
    a1 = static_cast<float>(-2.0 * (da0 - da2 * kk) / d);
    a2 = static_cast<float>((da1 * k - da2 * kk - da0) / d);
}

void BiquadSection::setAnalogMatched(double nb2, double nb1, double nb0, double da2, double da1,
                                     double da0) noexcept
{
    const auto dn = nb1 * nb1 - 4.0 * nb2 * nb0;
    const auto dd = da1 * da1 - 4.0 * da2 * da0;

    // A negative discriminant means a complex root pair, which has no real first-order factors to
    // match one by one.
    if (dn < 0.0 || dd < 0.0)
    {
        setAnalog(nb2, nb1, nb0, da2, da1, da0);
        return;
    }

    // These are the roots with their signs reversed, so the denominator is da2 (s + rd1)(s + rd2).
    // For s^2 + 3s + 2 they are 2 and 1. da2 must not be zero.
    const auto rd1 = (da1 + std::sqrt(dd)) / (2.0 * da2);
    const auto rd2 = (da1 - std::sqrt(dd)) / (2.0 * da2);

    if (nb2 != 0.0)
    {
        const auto rn1 = (nb1 + std::sqrt(dn)) / (2.0 * nb2);
        const auto rn2 = (nb1 - std::sqrt(dn)) / (2.0 * nb2);
        // The first factor carries the leading coefficients nb2 and da2, so the product keeps the
        // overall gain.
        setFirstOrderProduct(nb2, nb2 * rn1, da2, da2 * rd1, 1.0, rn2, 1.0, rd2);
    }
    else
    {
        // Without an s^2 term the numerator is already first order; it goes whole into the first
        // factor and the second gets the constant 1.
        setFirstOrderProduct(nb1, nb0, da2, da2 * rd1, 0.0, 1.0, 1.0, rd2);
    }
}

void BiquadSection::setFirstOrderProduct(double numSa, double num0a, double denSa, double den0a,
                                         double numSb, double num0b, double denSb,
                                         double den0b) noexcept
{
    setProduct(*this, matchedFirstOrder(sampleRate, numSa, num0a, denSa, den0a),
               matchedFirstOrder(sampleRate, numSb, num0b, denSb, den0b));
}

void BiquadSection::setLowpass(float f, float damping) noexcept
{
    const auto w = static_cast<double>(twoPi) * f;
    // The gain at f is 1 / damping, so a damping of 1.414 gives about -3 dB there.
    setAnalog(0.0, 0.0, w * w, 1.0, damping * w, w * w);
}

void BiquadSection::setHighpass(float f, float damping) noexcept
{
    const auto w = static_cast<double>(twoPi) * f;
    setAnalog(1.0, 0.0, 0.0, 1.0, damping * w, w * w);
}

void BiquadSection::setBandpass(float f, float damping) noexcept
{
    const auto w = static_cast<double>(twoPi) * f;
    setAnalog(0.0, damping * w, 0.0, 1.0, damping * w, w * w);
}

void BiquadSection::setPeak(float gainDb, float f, float q) noexcept
{
    // A flat design would have equal numerator and denominator but nonzero b1 and a1, which
    // isPassThrough() does not recognise. Setting pass-through explicitly lets callers detect it.
    if (std::abs(gainDb) < passThroughTolerance)
    {
        setPassThrough();
        return;
    }

    const auto p = peakPrototype(gainDb, f, q);
    setAnalog(p.b2, p.b1, p.b0, p.a2, p.a1, p.a0);
}

void BiquadSection::setLowShelf(float gainDb, float f, float q1, float q2) noexcept
{
    if (std::abs(gainDb) < passThroughTolerance)
    {
        setPassThrough();
        return;
    }

    const auto a = std::pow(10.0, gainDb / 40.0);
    const auto w = 2.0 * static_cast<double>(pi) * f;

    // Both forms give a * a at DC and 1 at high frequencies. For -20 dB, a * a = 0.1 and the
    // second form gives 0.1 w^2 / w^2 at DC; it is the reciprocal of the 20 dB boost.
    if (a > 1.0)
        setAnalog(1.0, a * w / q1, a * a * w * w, 1.0, w / q2, w * w);
    else
        setAnalog(a * a, a * a * w / q2, a * a * w * w, a * a, a * w / q1, w * w);
}

void BiquadSection::setHighShelf(float gainDb, float f, float q1, float q2) noexcept
{
    if (std::abs(gainDb) < passThroughTolerance)
    {
        setPassThrough();
        return;
    }

    const auto p = highShelfPrototype(gainDb, f, q1, q2);
    setAnalog(p.b2, p.b1, p.b0, p.a2, p.a1, p.a0);
}

void BiquadSection::setAnalogCorrected(float rate, float nb2, float nb1, float nb0, float da2,
                                       float da1, float da0) noexcept
{
    BiquadraticFilter prototype;
    prototype.setAnalog(nb2, nb1, nb0, da2, da1, da0);
    // The correction works on the analog coefficients, so it has to come before the transform that
    // reads them.
    correctPrototype(prototype, rate);
    prototype.transformBilinear(rate);

    const auto* b = prototype.digitalNumerator;
    const auto* a = prototype.digitalDenominator;
    b0 = static_cast<float>(b[0]);
    b1 = static_cast<float>(b[1]);
    b2 = static_cast<float>(b[2]);
    // The prototype's denominator is written with plus signs, while this section adds its
    // feedback, hence the negation. a[0] is not read; the copy relies on it being 1.
    a1 = static_cast<float>(-a[1]);
    a2 = static_cast<float>(-a[2]);
}

void BiquadSection::setPeakCorrected(float rate, float gainDb, float f, float q) noexcept
{
    if (std::abs(gainDb) < passThroughTolerance)
    {
        setPassThrough();
        return;
    }

    const auto p = peakPrototype(gainDb, f, q);
    setAnalogCorrected(rate, float(p.b2), float(p.b1), float(p.b0), float(p.a2), float(p.a1),
                       float(p.a0));
}

void BiquadSection::setHighShelfCorrected(float rate, float gainDb, float f, float q1,
                                          float q2) noexcept
{
    if (std::abs(gainDb) < passThroughTolerance)
    {
        setPassThrough();
        return;
    }

    const auto p = highShelfPrototype(gainDb, f, q1, q2);
    setAnalogCorrected(rate, float(p.b2), float(p.b1), float(p.b0), float(p.a2), float(p.a1),
                       float(p.a0));
}

void BiquadSection::setShelfPair(float lowF, float lowGain, float highF, float highGain) noexcept
{
    if (std::abs(lowGain - 1.0f) < passThroughTolerance &&
        std::abs(highGain - 1.0f) < passThroughTolerance)
    {
        setPassThrough();
        return;
    }

    const double e = lowGain, d = highGain;
    const auto wL = static_cast<double>(twoPi) * lowF;
    const auto wH = static_cast<double>(twoPi) * highF;
    // In both cases poleH / zeroH equals d and zeroL / poleL equals e; the case only decides which
    // corner stays at the given frequency. lowGain must be above zero, since it divides when below
    // 1.
    const auto poleH = d >= 1.0 ? wH : d * wH;
    const auto zeroH = d >= 1.0 ? wH / d : wH;
    const auto poleL = e >= 1.0 ? wL : wL / e;
    const auto zeroL = e >= 1.0 ? e * wL : wL;
    // Sets the DC gain to e, and the ratios above then reduce k, the high-frequency gain, to d.
    // With e = 2 and d = 0.5, k = 2 * 0.5 / 2 = 0.5.
    const auto k = e * poleH * poleL / (zeroH * zeroL);

    setAnalog(k, k * (zeroH + zeroL), k * zeroH * zeroL, 1.0, poleH + poleL, poleH * poleL);
}

void BiquadSection::applyGainDb(float dB) noexcept
{
    // Scaling only the feed-forward side leaves the poles alone. Repeated calls accumulate, and a
    // later design call discards the gain.
    const auto gain = std::pow(10.0, dB / 20.0);
    b0 = static_cast<float>(b0 * gain);
    b1 = static_cast<float>(b1 * gain);
    b2 = static_cast<float>(b2 * gain);
}
