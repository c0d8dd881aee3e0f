#pragma once

#include "dsp/dynamics/ClipperLanes.h"
#include "dsp/dynamics/SaturationStage.h"
#include "dsp/filters/SectionPairLanes.h"

#include <immintrin.h>

/** The saturation stages of a channel pair in AVX2 vectors, four samples of each stage per
    vector (a group), the first stage's in the low half. The chain splits into numSteps steps,
    each with one filter; a caller runs them skewed, step k on group g - k while step 0 takes
    group g, so that each step's feedback chain overlaps the others' instead of waiting for
    them. Each half does the float operations of SaturationStage::process in their order, so it
    gives its results.

    For functions built with AVX2 only (check cpufeatures::hasAvx2 first), on stages for which
    SaturationStage::canRunAsPair holds; the caller steps the drives (stepDrive). Every member
    is inlined into its caller, since a function built without AVX may not take an __m256. */
namespace saturationPairLanes
{
#define ZEL_SATURATION_LANES __attribute__((target("avx2"), always_inline)) inline

/** In a skewed run's round i, whether step k has a group of the numGroups to take. */
inline bool stepHasGroup(int i, int k, int numGroups) noexcept
{
    return i - k >= 0 && i - k < numGroups;
}

/** The two stages of voicing (0, 1, or 2 for any other) over one group at a time. */
template <int voicing> class SaturationPair
{
public:
    ZEL_SATURATION_LANES SaturationPair(SaturationStage& first, SaturationStage& second) noexcept
        : preFilter(first.preFilter, second.preFilter), lowpass(first.lowpass, second.lowpass),
          postFilter(first.postFilter, second.postFilter),
          outputFilter(first.outputFilter, second.outputFilter),
          clippers(first.clipper, second.clipper)
    {
        for (int k = 0; k <= order; ++k)
            poly[k] = sectionPairLanes::pairOf(first.poly[k], second.poly[k]);
    }

    static constexpr int groupsPerBlock = SampleBlock::numSamples / 4;
    static constexpr int numSteps = 4;

    /** Step k of group g in x and side (which steps 0 to k - 1 have passed), at the pair's
        drive: the pre-filter; the drive (and by voicing the clipper) and the lowpass; the knee's
        removed part or the polynomial, and the post-filter, leaving the side signal in side;
        the sum through the output filter, leaving the output in x. */
    template <int k>
    ZEL_SATURATION_LANES void step(__m256* x, __m256* side, int g, __m256 drive) noexcept
    {
        if constexpr (k == 0)
            x[g] = preFilter.step(x[g]);
        else if constexpr (k == 1 && voicing == 1)
            side[g] = lowpass.step(_mm256_mul_ps(x[g], drive));
        else if constexpr (k == 1 && voicing == 0)
            side[g] =
                lowpass.step(clipperLanes::quadraticKnee(_mm256_mul_ps(x[g], drive), clippers));
        else if constexpr (k == 1)
        {
            x[g] = clipperLanes::quadraticKnee(_mm256_mul_ps(x[g], drive), clippers);
            side[g] = lowpass.step(x[g]);
        }
        else if constexpr (k == 2 && voicing == 1)
            side[g] = postFilter.step(clipperLanes::quadraticKneeRemoved(side[g], clippers));
        else if constexpr (k == 2)
            side[g] = postFilter.step(polynomial(side[g]));
        else
            x[g] = outputFilter.step(_mm256_add_ps(x[g], side[g]));
    }

    /** Stores the filters' histories in the stages. */
    ZEL_SATURATION_LANES void finish() noexcept
    {
        preFilter.finish();
        lowpass.finish();
        postFilter.finish();
        outputFilter.finish();
    }

private:
    static constexpr int order = voicing == 0 ? 2 : 5;

    /** t^2 (c0 + c1 t + ... + c_order t^order), by Horner's rule as the one-sample code. */
    ZEL_SATURATION_LANES __m256 polynomial(__m256 t) const noexcept
    {
        __m256 sum = poly[order];
        for (int k = order - 1; k >= 0; --k)
            sum = _mm256_add_ps(_mm256_mul_ps(sum, t), poly[k]);
        return _mm256_mul_ps(_mm256_mul_ps(t, t), sum);
    }

    sectionPairLanes::FirstOrderPair preFilter;
    sectionPairLanes::BiquadPair lowpass;
    sectionPairLanes::FirstOrderPair postFilter, outputFilter;
    __m256 poly[order + 1];
    clipperLanes::Constants clippers;
};

#undef ZEL_SATURATION_LANES
} // namespace saturationPairLanes
