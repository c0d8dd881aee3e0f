#pragma once

#include "dsp/dynamics/Clipper.h"

#include <immintrin.h>

/** The clipper's knees eight samples at a time with AVX2, the first four samples shaped by one
    clipper and the last four by another (the channels of a pair; the same clipper twice for a
    single block). Each lane does the float operations of the four-lane code in Clipper.cpp in
    their order, so it gives what one sample at a time gives.

    For functions built with AVX2 only (check cpufeatures::hasAvx2 first): every function is
    inlined into its caller, since a function built without AVX may not take an __m256. */
namespace clipperLanes
{
#define ZEL_CLIPPER_LANES __attribute__((target("avx2"), always_inline)) inline

constexpr float halfPi = 1.5707964f;

// sin t on [0, pi/2] by its Taylor polynomial of degree 11 (error below 6e-8, always below
// sin), so that the sine knee can run several samples at a time.
constexpr float sine3 = -1.0f / 6.0f;
constexpr float sine5 = 1.0f / 120.0f;
constexpr float sine7 = -1.0f / 5040.0f;
constexpr float sine9 = 1.0f / 362880.0f;
constexpr float sine11 = -1.0f / 39916800.0f;

/** Both clippers' curve constants, the first's in the low half: built once, for loops that
    shape many vectors. */
struct Constants
{
    ZEL_CLIPPER_LANES Constants(const Clipper& a, const Clipper& b) noexcept
        : upperKneeStart(pair(a.upperKneeStart, b.upperKneeStart)),
          lowerKneeStart(pair(a.lowerKneeStart, b.lowerKneeStart)),
          upperKneeEnd(pair(a.upperKneeEnd, b.upperKneeEnd)),
          lowerKneeEnd(pair(a.lowerKneeEnd, b.lowerKneeEnd)),
          upperCeiling(pair(a.upperCeiling, b.upperCeiling)),
          lowerCeiling(pair(a.lowerCeiling, b.lowerCeiling))
    {
        for (int k = 0; k < 3; ++k)
        {
            upperCurve[k] = pair(a.upperCurve[k], b.upperCurve[k]);
            lowerCurve[k] = pair(a.lowerCurve[k], b.lowerCurve[k]);
        }
    }

    ZEL_CLIPPER_LANES static __m256 pair(float first, float second) noexcept
    {
        return _mm256_setr_m128(_mm_set1_ps(first), _mm_set1_ps(second));
    }

    __m256 upperKneeStart, lowerKneeStart, upperKneeEnd, lowerKneeEnd, upperCeiling, lowerCeiling;
    __m256 upperCurve[3], lowerCurve[3];
};

/** The constants of the side each sample lies on: the upper one where x is above the upper
    knee start, the lower one elsewhere (samples between the knee starts pass through). */
struct Sides
{
    ZEL_CLIPPER_LANES Sides(__m256 x, const Constants& c) noexcept
        : upper(_mm256_cmp_ps(x, c.upperKneeStart, _CMP_GT_OQ)),
          inKnee(_mm256_or_ps(upper, _mm256_cmp_ps(x, c.lowerKneeStart, _CMP_LT_OQ))),
          beyondEnd(_mm256_blendv_ps(_mm256_cmp_ps(x, c.lowerKneeEnd, _CMP_LE_OQ),
                                     _mm256_cmp_ps(x, c.upperKneeEnd, _CMP_GE_OQ), upper)),
          ceiling(pick(c.upperCeiling, c.lowerCeiling))
    {
        for (int k = 0; k < 3; ++k)
            curve[k] = pick(c.upperCurve[k], c.lowerCurve[k]);
    }

    ZEL_CLIPPER_LANES __m256 pick(__m256 ofUpper, __m256 ofLower) const noexcept
    {
        return _mm256_blendv_ps(ofLower, ofUpper, upper);
    }

    /** x between the knee starts, the ceiling beyond the knee's end, knee inside. */
    ZEL_CLIPPER_LANES __m256 shape(__m256 x, __m256 knee) const noexcept
    {
        return _mm256_blendv_ps(x, _mm256_blendv_ps(knee, ceiling, beyondEnd), inKnee);
    }

    __m256 upper, inKnee, beyondEnd, ceiling;
    __m256 curve[3];
};

/** The sine knee (Clipper::sineKnee): kneeStart + width sin((x - kneeStart) / width). */
ZEL_CLIPPER_LANES __m256 sineKnee(__m256 x, const Constants& c) noexcept
{
    const Sides side(x, c);
    const auto t = _mm256_min_ps(
        _mm256_max_ps(_mm256_mul_ps(_mm256_sub_ps(x, side.curve[1]), side.curve[2]),
                      _mm256_setzero_ps()),
        _mm256_set1_ps(halfPi));
    const auto t2 = _mm256_mul_ps(t, t);
    auto p = _mm256_add_ps(_mm256_set1_ps(sine9), _mm256_mul_ps(t2, _mm256_set1_ps(sine11)));
    p = _mm256_add_ps(_mm256_set1_ps(sine7), _mm256_mul_ps(t2, p));
    p = _mm256_add_ps(_mm256_set1_ps(sine5), _mm256_mul_ps(t2, p));
    p = _mm256_add_ps(_mm256_set1_ps(sine3), _mm256_mul_ps(t2, p));
    const auto sine = _mm256_add_ps(t, _mm256_mul_ps(_mm256_mul_ps(t, t2), p));
    return side.shape(x, _mm256_add_ps(side.curve[1], _mm256_mul_ps(side.curve[0], sine)));
}

/** The quadratic knee (Clipper::quadraticKnee): (a x + b) x + c inside the knee. */
ZEL_CLIPPER_LANES __m256 quadraticKnee(__m256 x, const Constants& c) noexcept
{
    const Sides side(x, c);
    const auto knee = _mm256_add_ps(
        _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(side.curve[0], x), side.curve[1]), x),
        side.curve[2]);
    return side.shape(x, knee);
}

/** What the quadratic knee takes away (Clipper::processQuadratic): its output less x. */
ZEL_CLIPPER_LANES __m256 quadraticKneeRemoved(__m256 x, const Constants& c) noexcept
{
    return _mm256_sub_ps(quadraticKnee(x, c), x);
}

#undef ZEL_CLIPPER_LANES
} // namespace clipperLanes
