/*
 * Precomputes a clipping curve per side in setShape and then applies it to blocks in place. The
 * two plain knees run through process in three stages, eight samples at a time where AVX2 is
 * present, then four, then one, while the other types and the measured variant go one sample at a
 * time through run and apply. The vector paths compute the knee for each lane and pick the result
 * by mask, where the scalar ones branch. A change to a knee's formula must therefore be made in
 * the scalar, four-lane and eight-lane versions together.
 */
#include "dsp/dynamics/Clipper.h"

#include "dsp/core/CpuFeatures.h"
#include "dsp/dynamics/ClipperLanes.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

namespace
{
using clipperLanes::halfPi, clipperLanes::sine3, clipperLanes::sine5, clipperLanes::sine7,
    clipperLanes::sine9, clipperLanes::sine11;

// Horner evaluation for t from 0 to halfPi, the range the knee maps to. The order of operations
// matches the vector versions, so that a sample's result does not hinge on which stage handles it;
// keep them in step.
float kneeSine(float t) noexcept
{
    const float t2 = t * t;
    return t + t * t2 * (sine3 + t2 * (sine5 + t2 * (sine7 + t2 * (sine9 + t2 * sine11))));
}

__m128 kneeSine(__m128 t) noexcept
{
    const auto t2 = _mm_mul_ps(t, t);
    auto p = _mm_add_ps(_mm_set1_ps(sine9), _mm_mul_ps(t2, _mm_set1_ps(sine11)));
    p = _mm_add_ps(_mm_set1_ps(sine7), _mm_mul_ps(t2, p));
    p = _mm_add_ps(_mm_set1_ps(sine5), _mm_mul_ps(t2, p));
    p = _mm_add_ps(_mm_set1_ps(sine3), _mm_mul_ps(t2, p));
    return _mm_add_ps(t, _mm_mul_ps(_mm_mul_ps(t, t2), p));
}

__m128 select(__m128 mask, __m128 whenSet, __m128 otherwise) noexcept
{
    // A bitwise choice, so each mask lane must be all ones or all zeros, as the SSE comparisons
    // produce.
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

/** The constants of the side each of four samples lies on: the upper one where x is above the
    upper knee start, the lower one elsewhere (lanes between the knee starts pass x through). */
struct SideLanes
{
    SideLanes(__m128 x, const Clipper& clipper) noexcept
        : upper(_mm_cmpgt_ps(x, _mm_set1_ps(clipper.upperKneeStart))),
          inKnee(_mm_or_ps(upper, _mm_cmplt_ps(x, _mm_set1_ps(clipper.lowerKneeStart)))),
          beyondEnd(select(upper, _mm_cmpge_ps(x, _mm_set1_ps(clipper.upperKneeEnd)),
                           _mm_cmple_ps(x, _mm_set1_ps(clipper.lowerKneeEnd)))),
          ceiling(pick(clipper.upperCeiling, clipper.lowerCeiling))
    {
        for (int k = 0; k < 3; ++k)
            curve[k] = pick(clipper.upperCurve[k], clipper.lowerCurve[k]);
    }

    __m128 pick(float ofUpper, float ofLower) const noexcept
    {
        return select(upper, _mm_set1_ps(ofUpper), _mm_set1_ps(ofLower));
    }

    /** x where it lies between the knee starts, the ceiling beyond the knee's end, knee inside. */
    __m128 shape(__m128 x, __m128 knee) const noexcept
    {
        return select(inKnee, select(beyondEnd, ceiling, knee), x);
    }

    // The declaration order matters: members are initialised in this order, and inKnee, beyondEnd
    // and ceiling all read upper.
    __m128 upper, inKnee, beyondEnd, ceiling;
    __m128 curve[3];
};

/** The sine knee of four samples: kneeStart + width sin((x - kneeStart) / width) inside the
    knee of each sample's side. */
__m128 sineKneeLanes(__m128 x, const Clipper& clipper) noexcept
{
    const SideLanes side(x, clipper);
    // Lanes outside the knee are computed as well and discarded by shape; the clamp keeps t where
    // the polynomial holds. On the lower side both factors are negative, so t stays positive:
    // kneeStart -0.5, ceiling -1 and x = -0.75 give -0.25 times -2, which is 0.5.
    const auto t = _mm_min_ps(
        _mm_max_ps(_mm_mul_ps(_mm_sub_ps(x, side.curve[1]), side.curve[2]), _mm_setzero_ps()),
        _mm_set1_ps(halfPi));
    return side.shape(x, _mm_add_ps(side.curve[1], _mm_mul_ps(side.curve[0], kneeSine(t))));
}

/** The quadratic knee of four samples, (a x + b) x + c inside the knee of each sample's side. */
__m128 quadraticKneeLanes(__m128 x, const Clipper& clipper) noexcept
{
    const SideLanes side(x, clipper);
    const auto knee =
        _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(side.curve[0], x), side.curve[1]), x),
                   side.curve[2]);
    return side.shape(x, knee);
}

/** Applies lanes (four samples at a time) from sample start on, then scalar to the rest of the
    block, in place. */
template <typename Lanes, typename Scalar>
void applyByLanes(float* samples, int start, int count, Lanes&& lanes, Scalar&& scalar) noexcept
{
    // Unaligned loads and stores let the block begin at any float. The vector loop stops while
    // fewer than four samples remain, so nothing past count is touched.
    int i = start;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(samples + i, lanes(_mm_loadu_ps(samples + i)));
    for (; i < count; ++i)
        samples[i] = scalar(samples[i]);
}

/** The knee of the given type eight samples at a time from the block's start, less the input
    when removedPart; returns the samples done. */
template <int type, bool removedPart = false>
__attribute__((target("avx2"))) int kneeByEightLanes(float* samples, int count,
                                                     const Clipper& clipper) noexcept
{
    // One clipper fills both halves, because the eight lanes are consecutive samples of a single
    // block here.
    const clipperLanes::Constants constants(clipper, clipper);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const auto x = _mm256_loadu_ps(samples + i);
        if constexpr (type == Clipper::sineKnee)
            _mm256_storeu_ps(samples + i, clipperLanes::sineKnee(x, constants));
        else if constexpr (removedPart)
            _mm256_storeu_ps(samples + i, clipperLanes::quadraticKneeRemoved(x, constants));
        else
            _mm256_storeu_ps(samples + i, clipperLanes::quadraticKnee(x, constants));
    }
    return i;
}

/** Asked once, when the library is loaded, so that the audio thread only reads it. */
const bool useAvx2 = cpufeatures::hasAvx2();

void setQuadraticSide(float ceiling, float kneeStart, float& kneeEnd, float (&curve)[3]) noexcept
{
    // The parabola meets the identity with slope 1 at kneeStart and the ceiling with slope 0 at
    // kneeEnd. For ceiling 1 and kneeStart 0.5, kneeEnd is 1.5 and the curve is {-0.5, 1.5,
    // -0.125}: x = 0.5 gives 0.5 and x = 1.5 gives 1. The lower side needs no special case, since
    // its negative width flips the sign of a.
    kneeEnd = 2.0f * ceiling - kneeStart;
    const float a = -0.25f / (ceiling - kneeStart);
    curve[0] = a;
    curve[1] = -2.0f * kneeEnd * a;
    curve[2] = kneeStart * kneeStart * a;
}

void setSineSide(float ceiling, float kneeStart, float& kneeEnd, float (&curve)[3]) noexcept
{
    // A quarter sine wave scaled by width has slope 1 at its start and rises by exactly width, so
    // it ends flat at the ceiling. For ceiling 1 and kneeStart 0.5, kneeEnd is about 1.285.
    const float width = ceiling - kneeStart;
    kneeEnd = kneeStart + width * halfPi;
    curve[0] = width;
    curve[1] = kneeStart;
    curve[2] = 1.0f / width;
}

inline float quadratic(const float (&curve)[3], float x) noexcept
{
    return (curve[0] * x + curve[1]) * x + curve[2];
}
} // namespace

void Clipper::setShape(int newType, float upperCeilingIn, float lowerCeilingIn,
                       float upperKneeStartIn, float lowerKneeStartIn) noexcept
{
    type = newType;

    switch (type)
    {
        case hardClip:
            // A hard clip has no knee, so the ceilings themselves are stored as the knee starts
            // that hardClipped compares with; the knee start arguments are ignored.
            upperKneeStart = upperCeilingIn;
            lowerKneeStart = lowerCeilingIn;
            break;

        case quadraticKnee:
        case quadraticKneeGain:
            upperKneeStart = upperKneeStartIn;
            lowerKneeStart = lowerKneeStartIn;
            upperCeiling = upperCeilingIn;
            lowerCeiling = lowerCeilingIn;
            setQuadraticSide(upperCeilingIn, upperKneeStartIn, upperKneeEnd, upperCurve);
            setQuadraticSide(lowerCeilingIn, lowerKneeStartIn, lowerKneeEnd, lowerCurve);
            break;

        case sineKnee:
            upperKneeStart = upperKneeStartIn;
            lowerKneeStart = lowerKneeStartIn;
            upperCeiling = upperCeilingIn;
            lowerCeiling = lowerCeilingIn;
            setSineSide(upperCeilingIn, upperKneeStartIn, upperKneeEnd, upperCurve);
            setSineSide(lowerCeilingIn, lowerKneeStartIn, lowerKneeEnd, lowerCurve);
            break;

        case thresholdExcessKnee:
        {
            upperKneeStart = upperKneeStartIn;
            upperKneeEnd = 2.0f * upperCeilingIn - upperKneeStartIn;
            upperCeiling = upperCeilingIn;
            // r (x - start)^2 joins the line x - ceiling with equal value and slope at the knee's
            // end. For ceiling 1 and start 0.5, r is 0.5, and x = 1.5 gives 0.5 by either formula.
            const float r = 1.0f / (4.0f * (upperCeilingIn - upperKneeStartIn));
            lowerCurve[0] = r;
            lowerCurve[1] = -2.0f * upperKneeStartIn * r;
            lowerCurve[2] = upperKneeStartIn * upperKneeStartIn * r;
            break;
        }

        default:
            break;
    }
}

float Clipper::hardClipped(float x) const noexcept
{
    // NaN fails both comparisons and is returned unchanged; the two knee functions below treat it
    // the same way.
    if (x > upperKneeStart)
        return upperKneeStart;
    if (x < lowerKneeStart)
        return lowerKneeStart;
    return x;
}

float Clipper::quadraticKneed(float x) const noexcept
{
    if (x > upperKneeStart)
        return x < upperKneeEnd ? quadratic(upperCurve, x) : upperCeiling;
    if (x < lowerKneeStart)
        return x > lowerKneeEnd ? quadratic(lowerCurve, x) : lowerCeiling;
    return x;
}

float Clipper::sineKneed(float x) const noexcept
{
    if (x > upperKneeStart)
        return x < upperKneeEnd
                   ? upperCurve[1] + upperCurve[0] * kneeSine((x - upperCurve[1]) * upperCurve[2])
                   : upperCeiling;
    if (x < lowerKneeStart)
        return x > lowerKneeEnd
                   ? lowerCurve[1] + lowerCurve[0] * kneeSine((x - lowerCurve[1]) * lowerCurve[2])
                   : lowerCeiling;
    return x;
}

float Clipper::quadraticGain(float x) const noexcept
{
    // The division needs the knee starts to lie on either side of zero, or at it, so that x = 0
    // takes the unity branch. With a ceiling of 1, x = 2 beyond the knee gives 0.5.
    if (x > upperKneeStart || x < lowerKneeStart)
        return quadraticKneed(x) / x;
    return 1.0f;
}

template <bool measure, typename Curve>
float Clipper::apply(float* samples, int count, Curve&& curve) noexcept
{
    float removed = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        // The result is held in a local because the measurement still needs the input after the
        // curve has run.
        const float shaped = curve(samples[i]);

        if constexpr (measure)
            removed += std::abs(samples[i] - shaped);

        samples[i] = shaped;
    }

    return removed;
}

template <bool measure> float Clipper::run(float* samples, int count) const noexcept
{
    // The type is chosen once per block, outside the sample loop. An unknown type touches no
    // sample and reports nothing removed.
    switch (type)
    {
        case hardClip:
            return apply<measure>(samples, count, [this](float x) { return hardClipped(x); });
        case quadraticKnee:
            return apply<measure>(samples, count, [this](float x) { return quadraticKneed(x); });
        case sineKnee:
            return apply<measure>(samples, count, [this](float x) { return sineKneed(x); });
        case thresholdExcessKnee:
            return apply<measure>(samples, count, [this](float x) { return thresholdExcess(x); });
        case quadraticKneeGain:
            return apply<measure>(samples, count, [this](float x) { return quadraticGain(x); });
        default:
            return 0.0f;
    }
}

void Clipper::process(float* samples, int count) const noexcept
{
    // The eight-lane call is an argument, so it finishes before applyByLanes starts, and its
    // return value is where the four-lane loop takes over. With AVX2, a block of 23 samples is
    // done as 16, then 4, then 3.
    if (type == sineKnee)
        applyByLanes(
            samples, useAvx2 ? kneeByEightLanes<sineKnee>(samples, count, *this) : 0, count,
            [this](__m128 x) { return sineKneeLanes(x, *this); },
            [this](float x) { return sineKneed(x); });
    else if (type == quadraticKnee)
        applyByLanes(
            samples, useAvx2 ? kneeByEightLanes<quadraticKnee>(samples, count, *this) : 0, count,
            [this](__m128 x) { return quadraticKneeLanes(x, *this); },
            [this](float x) { return quadraticKneed(x); });
    else
        run<false>(samples, count);
}

float Clipper::processMeasured(float* samples, int count) const noexcept
{
    // For the threshold excess and gain types the sum compares the input with an excess or a gain,
    // not with a clipped signal.
    return run<true>(samples, count);
}

void Clipper::processQuadratic(float* samples, int count) const noexcept
{
    // The result is zero between the knee starts, negative above the upper one and positive below
    // the lower one: x = 2 with a ceiling of 1 and the knee passed gives -1. The gain type is left
    // out although it shares the curve.
    if (type == quadraticKnee)
        applyByLanes(
            samples, useAvx2 ? kneeByEightLanes<quadraticKnee, true>(samples, count, *this) : 0, count,
            [this](__m128 x) { return _mm_sub_ps(quadraticKneeLanes(x, *this), x); },
            [this](float x) { return quadraticKneed(x) - x; });
}
