#include "dsp/dynamics/Clipper.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

namespace
{
constexpr float halfPi = 1.5707964f;

// sin t on [0, pi/2] by its Taylor polynomial of degree 11 (error below 6e-8, always below
// sin), so that the sine knee can run four samples at a time.
constexpr float sine3 = -1.0f / 6.0f;
constexpr float sine5 = 1.0f / 120.0f;
constexpr float sine7 = -1.0f / 5040.0f;
constexpr float sine9 = 1.0f / 362880.0f;
constexpr float sine11 = -1.0f / 39916800.0f;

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
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

/** One side of the sine knee for four samples: kneeStart + width sin((x - kneeStart) / width)
    inside the knee, ceiling beyond its end (beyond: x past kneeEnd in the side's direction). */
__m128 sineSide(__m128 x, const float (&curve)[3], __m128 beyondEnd, float ceiling) noexcept
{
    const auto t = _mm_min_ps(
        _mm_max_ps(_mm_mul_ps(_mm_sub_ps(x, _mm_set1_ps(curve[1])), _mm_set1_ps(curve[2])),
                   _mm_setzero_ps()),
        _mm_set1_ps(halfPi));
    const auto knee =
        _mm_add_ps(_mm_set1_ps(curve[1]), _mm_mul_ps(_mm_set1_ps(curve[0]), kneeSine(t)));
    return select(beyondEnd, _mm_set1_ps(ceiling), knee);
}

void setQuadraticSide(float ceiling, float kneeStart, float& kneeEnd, float (&curve)[3]) noexcept
{
    kneeEnd = 2.0f * ceiling - kneeStart;
    const float a = -0.25f / (ceiling - kneeStart);
    curve[0] = a;
    curve[1] = -2.0f * kneeEnd * a;
    curve[2] = kneeStart * kneeStart * a;
}

void setSineSide(float ceiling, float kneeStart, float& kneeEnd, float (&curve)[3]) noexcept
{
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
    if (x > upperKneeStart || x < lowerKneeStart)
        return quadraticKneed(x) / x;
    return 1.0f;
}

float Clipper::thresholdExcess(float x) const noexcept
{
    if (x > upperKneeEnd)
        return x - upperCeiling;
    if (x > upperKneeStart)
        return lowerCurve[0] * (x - upperKneeStart) * (x - upperKneeStart);
    return 0.0f;
}

template <bool measure, typename Curve>
float Clipper::apply(float* samples, int count, Curve&& curve) noexcept
{
    float removed = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const float shaped = curve(samples[i]);

        if constexpr (measure)
            removed += std::abs(samples[i] - shaped);

        samples[i] = shaped;
    }

    return removed;
}

template <bool measure> float Clipper::run(float* samples, int count) const noexcept
{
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
    if (type == sineKnee)
        sineKneeBlock(samples, count);
    else
        run<false>(samples, count);
}

void Clipper::sineKneeBlock(float* samples, int count) const noexcept
{
    const auto upperStart = _mm_set1_ps(upperKneeStart), lowerStart = _mm_set1_ps(lowerKneeStart);
    const auto upperEnd = _mm_set1_ps(upperKneeEnd), lowerEnd = _mm_set1_ps(lowerKneeEnd);
    int i = 0;

    for (; i + 4 <= count; i += 4)
    {
        const auto x = _mm_loadu_ps(samples + i);
        const auto upper = sineSide(x, upperCurve, _mm_cmpge_ps(x, upperEnd), upperCeiling);
        const auto lower = sineSide(x, lowerCurve, _mm_cmple_ps(x, lowerEnd), lowerCeiling);
        const auto shaped = select(_mm_cmpgt_ps(x, upperStart), upper,
                                   select(_mm_cmplt_ps(x, lowerStart), lower, x));
        _mm_storeu_ps(samples + i, shaped);
    }

    for (; i < count; ++i)
        samples[i] = sineKneed(samples[i]);
}

float Clipper::processMeasured(float* samples, int count) const noexcept
{
    return run<true>(samples, count);
}

void Clipper::processQuadratic(float* samples, int count) const noexcept
{
    if (type == quadraticKnee)
        apply<false>(samples, count, [this](float x) { return quadraticKneed(x) - x; });
}
