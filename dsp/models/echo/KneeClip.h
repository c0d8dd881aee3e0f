#pragma once

#include "dsp/dynamics/Clipper.h"

#include <juce_core/juce_core.h>

#include <emmintrin.h>

/** Applies a quadratic-knee Clipper (type 1) in place, four samples at a time with selects in
    place of branches; the result equals Clipper::process. The record signal of a saturating
    tape loop crosses the knees at random, which makes the per-sample branches mispredict.
    count is a multiple of 4; samples may have any alignment. Real-time safe. */
inline void clipQuadraticKnee(const Clipper& clipper, float* samples, int count) noexcept
{
    jassert(clipper.type == Clipper::quadraticKnee && count % 4 == 0);

    const auto select = [](__m128 mask, __m128 a, __m128 b)
    { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); };
    struct Quadratic
    {
        __m128 a, b, c;

        explicit Quadratic(const float (&curve)[3]) noexcept
            : a(_mm_set1_ps(curve[0])), b(_mm_set1_ps(curve[1])), c(_mm_set1_ps(curve[2]))
        {
        }

        __m128 operator()(__m128 x) const noexcept
        {
            return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(a, x), b), x), c);
        }
    };

    // Set up before the loop: the stores to samples could alias the clipper's curves.
    const Quadratic upperCurve(clipper.upperCurve), lowerCurve(clipper.lowerCurve);

    const auto upperStart = _mm_set1_ps(clipper.upperKneeStart);
    const auto upperEnd = _mm_set1_ps(clipper.upperKneeEnd);
    const auto upperCeiling = _mm_set1_ps(clipper.upperCeiling);
    const auto lowerStart = _mm_set1_ps(clipper.lowerKneeStart);
    const auto lowerEnd = _mm_set1_ps(clipper.lowerKneeEnd);
    const auto lowerCeiling = _mm_set1_ps(clipper.lowerCeiling);

    for (int i = 0; i < count; i += 4)
    {
        const auto x = _mm_loadu_ps(samples + i);
        const auto upper = select(_mm_cmplt_ps(x, upperEnd), upperCurve(x), upperCeiling);
        const auto lower = select(_mm_cmpgt_ps(x, lowerEnd), lowerCurve(x), lowerCeiling);
        const auto y = select(_mm_cmpgt_ps(x, upperStart), upper,
                              select(_mm_cmplt_ps(x, lowerStart), lower, x));
        _mm_storeu_ps(samples + i, y);
    }
}
