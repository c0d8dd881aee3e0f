#include "dsp/filters/HalfbandDecimator.h"

#include "dsp/filters/HalfbandAllpass.h"

#include <algorithm>

#include <xmmintrin.h>

namespace
{
constexpr int chainBState = 3;
constexpr int delayedBState = 5;

/** count outputs from 2 x count inputs: the mean of chain A of each even sample and the
    previous pair's chain B of the odd sample. Chain A (the longer) runs in lane 0 and chain B
    in lane 1 of the same vectors while both have sections; the rest of chain A runs in lane 0
    alone. Each lane does the float operations of allpassSection. */
template <size_t NA, size_t NB>
void decimate(const float (&chainA)[NA], const float (&chainB)[NB], int chainBPlace, float* stage,
              float* out, const float* in, int count) noexcept
{
    static_assert(NA >= NB, "chain A is the longer");

    __m128 c[NA], s[NA];
    for (size_t k = 0; k < NA; ++k)
    {
        const bool paired = k < NB;
        c[k] = _mm_setr_ps(chainA[k], paired ? chainB[k] : 0.0f, 0.0f, 0.0f);
        s[k] = _mm_setr_ps(stage[k], paired ? stage[chainBPlace + (int)k] : 0.0f, 0.0f, 0.0f);
    }

    float delayedB = stage[delayedBState];

    for (int j = 0; j < count; ++j)
    {
        // Lane 0 the even sample, lane 1 the odd one.
        auto x = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(in + 2 * j));

        for (size_t k = 0; k < NB; ++k)
        {
            const auto y = _mm_add_ps(_mm_mul_ps(c[k], x), s[k]);
            s[k] = _mm_sub_ps(x, _mm_mul_ps(c[k], y));
            x = y;
        }

        const float b = _mm_cvtss_f32(_mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 1, 1, 1)));

        for (size_t k = NB; k < NA; ++k)
        {
            const auto y = _mm_add_ss(_mm_mul_ss(c[k], x), s[k]);
            s[k] = _mm_sub_ss(x, _mm_mul_ss(c[k], y));
            x = y;
        }

        out[j] = (_mm_cvtss_f32(x) + delayedB) * 0.5f;
        delayedB = b;
    }

    for (size_t k = 0; k < NA; ++k)
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, s[k]);
        stage[k] = lanes[0];
        if (k < NB)
            stage[chainBPlace + (int)k] = lanes[1];
    }

    stage[delayedBState] = delayedB;
}
} // namespace

void clearDecimatorStage(float* stage) noexcept
{
    std::fill(stage, stage + decimatorStageSize, 0.0f);
}

void HalfbandDecimator::decimate4x(float* out32, const float* in128) noexcept
{
    decimate(halfband::decimate4xChainA, halfband::decimate4xChainB, 2, stage1, scratch, in128, 64);
    decimate2x(out32, scratch);
}

void HalfbandDecimator::decimate2x(float* out32, const float* in64) noexcept
{
    decimate2x(out32, in64, 32);
}

void HalfbandDecimator::decimate2x(float* out, const float* in, int count) noexcept
{
    decimate(halfband::rate2xChainA, halfband::rate2xChainB, chainBState, stage2, out, in, count);
}
