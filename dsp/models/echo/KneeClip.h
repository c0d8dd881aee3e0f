#pragma once

#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/FourLanes.h"

#include <juce_core/juce_core.h>

#include <immintrin.h>

/** Quadratic-knee Clippers (type 1) on four lanes at once, each lane with its own clipper's
    curve, with selects in place of branches; each lane equals Clipper::process. The record
    signal of a saturating tape loop crosses the knees at random, which makes per-sample branches
    mispredict. Real-time safe. */
class QuadraticKneeLanes
{
public:
    /** The clipper of each lane (all of type 1); read once here. */
    explicit QuadraticKneeLanes(const Clipper* const (&clippers)[4]) noexcept
        : upperCurve(clippers, &Clipper::upperCurve), lowerCurve(clippers, &Clipper::lowerCurve),
          upperStart(fourLanes::gather(clippers, &Clipper::upperKneeStart)),
          upperEnd(fourLanes::gather(clippers, &Clipper::upperKneeEnd)),
          upperCeiling(fourLanes::gather(clippers, &Clipper::upperCeiling)),
          lowerStart(fourLanes::gather(clippers, &Clipper::lowerKneeStart)),
          lowerEnd(fourLanes::gather(clippers, &Clipper::lowerKneeEnd)),
          lowerCeiling(fourLanes::gather(clippers, &Clipper::lowerCeiling))
    {
        for (const auto* clipper : clippers)
            jassert(clipper->type == Clipper::quadraticKnee);
    }

    /** One clipper in every lane. */
    explicit QuadraticKneeLanes(const Clipper& clipper) noexcept
        : QuadraticKneeLanes({&clipper, &clipper, &clipper, &clipper})
    {
    }

    __m128 operator()(__m128 x) const noexcept
    {
        // Vector selects, which the compiler makes blends where the processor has them.
        const __m128 upper = x < upperEnd ? upperCurve(x) : upperCeiling;
        const __m128 lower = x > lowerEnd ? lowerCurve(x) : lowerCeiling;
        return x > upperStart ? upper : (x < lowerStart ? lower : x);
    }

private:
    friend class QuadraticKneeEightLanes;

    /** (a x + b) x + c of a curve's {a, b, c}. */
    struct Quadratic
    {
        using Curve = float[3];

        Quadratic(const Clipper* const (&clippers)[4], Curve Clipper::*curve) noexcept
            : a(fourLanes::gather(clippers, [curve](const Clipper& c) { return (c.*curve)[0]; })),
              b(fourLanes::gather(clippers, [curve](const Clipper& c) { return (c.*curve)[1]; })),
              c(fourLanes::gather(clippers, [curve](const Clipper& c) { return (c.*curve)[2]; }))
        {
        }

        __m128 operator()(__m128 x) const noexcept
        {
            return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(a, x), b), x), c);
        }

        __m128 a, b, c;
    };

    Quadratic upperCurve, lowerCurve;
    __m128 upperStart, upperEnd, upperCeiling;
    __m128 lowerStart, lowerEnd, lowerCeiling;
};

/** QuadraticKneeLanes in the eight lanes of AVX2, lanes k and k + 4 with the clipper of the
    four-lane knee's lane k. Only for functions built for AVX2 (every member is). */
class QuadraticKneeEightLanes
{
public:
    __attribute__((target("avx2"))) explicit QuadraticKneeEightLanes(
        const QuadraticKneeLanes& lanes) noexcept
        : upperCurve(lanes.upperCurve), lowerCurve(lanes.lowerCurve),
          upperStart(twice(lanes.upperStart)), upperEnd(twice(lanes.upperEnd)),
          upperCeiling(twice(lanes.upperCeiling)), lowerStart(twice(lanes.lowerStart)),
          lowerEnd(twice(lanes.lowerEnd)), lowerCeiling(twice(lanes.lowerCeiling))
    {
    }

    __attribute__((target("avx2"))) __m256 operator()(__m256 x) const noexcept
    {
        const __m256 upper = x < upperEnd ? upperCurve(x) : upperCeiling;
        const __m256 lower = x > lowerEnd ? lowerCurve(x) : lowerCeiling;
        return x > upperStart ? upper : (x < lowerStart ? lower : x);
    }

private:
    __attribute__((target("avx2"))) static __m256 twice(__m128 lanes) noexcept
    {
        return _mm256_set_m128(lanes, lanes);
    }

    struct Quadratic
    {
        __attribute__((target("avx2"))) explicit Quadratic(
            const QuadraticKneeLanes::Quadratic& lanes) noexcept
            : a(twice(lanes.a)), b(twice(lanes.b)), c(twice(lanes.c))
        {
        }

        __attribute__((target("avx2"))) __m256 operator()(__m256 x) const noexcept
        {
            return _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(a, x), b), x), c);
        }

        __m256 a, b, c;
    };

    Quadratic upperCurve, lowerCurve;
    __m256 upperStart, upperEnd, upperCeiling;
    __m256 lowerStart, lowerEnd, lowerCeiling;
};
