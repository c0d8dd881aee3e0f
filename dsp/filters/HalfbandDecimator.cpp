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
/** decimate() of two channels in the lanes of SSE vectors: chain A of the first channel in lane
    0, its chain B in lane 1, the second channel's in lanes 2 and 3. Each lane does the float
    operations of decimate(); the lanes of chain B run chain A's further sections with zero
    coefficients, whose results are never used. */
template <size_t NA, size_t NB> class DecimatorPair
{
public:
    DecimatorPair(const float (&chainA)[NA], const float (&chainB)[NB], int chainBPlace,
                  float* firstStage, float* secondStage) noexcept
        : place(chainBPlace), first(firstStage), second(secondStage)
    {
        static_assert(NA >= NB, "chain A is the longer");
        for (size_t k = 0; k < NA; ++k)
        {
            const bool paired = k < NB;
            const float b = paired ? chainB[k] : 0.0f;
            c[k] = _mm_setr_ps(chainA[k], b, chainA[k], b);
            s[k] = _mm_setr_ps(first[k], paired ? first[place + (int)k] : 0.0f, second[k],
                               paired ? second[place + (int)k] : 0.0f);
        }
        delayedB = _mm_setr_ps(first[delayedBState], 0.0f, second[delayedBState], 0.0f);
    }

    /** From an even and an odd input of each channel ([even, odd, even, odd]), the output of
        each channel in lanes 0 and 2. */
    __m128 step(__m128 x) noexcept
    {
        for (size_t k = 0; k < NB; ++k)
            x = section(k, x);

        const auto b = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1));

        for (size_t k = NB; k < NA; ++k)
            x = section(k, x);

        const auto out = _mm_mul_ps(_mm_add_ps(x, delayedB), _mm_set1_ps(0.5f));
        delayedB = b;
        return out;
    }

    /** Stores the states in the two channels' stages. */
    void finish() const noexcept
    {
        for (size_t k = 0; k < NA; ++k)
        {
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, s[k]);
            first[k] = lanes[0];
            second[k] = lanes[2];
            if (k < NB)
            {
                first[place + (int)k] = lanes[1];
                second[place + (int)k] = lanes[3];
            }
        }

        alignas(16) float lanes[4];
        _mm_store_ps(lanes, delayedB);
        first[delayedBState] = lanes[0];
        second[delayedBState] = lanes[2];
    }

private:
    __m128 section(size_t k, __m128 x) noexcept
    {
        const auto y = _mm_add_ps(_mm_mul_ps(c[k], x), s[k]);
        s[k] = _mm_sub_ps(x, _mm_mul_ps(c[k], y));
        return y;
    }

    __m128 c[NA], s[NA], delayedB;
    int place;
    float* first;
    float* second;
};

/** Inputs 2j and 2j + 1 of each channel: [first even, first odd, second even, second odd]. */
__m128 loadInputPair(const float* first, const float* second, int j) noexcept
{
    const auto low = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(first + 2 * j));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(second + 2 * j));
}

/** Lanes 0 and 2 to the two channels' outputs at j. */
void storeOutputPair(__m128 lanes, float* first, float* second, int j) noexcept
{
    first[j] = _mm_cvtss_f32(lanes);
    second[j] = _mm_cvtss_f32(_mm_movehl_ps(lanes, lanes));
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

void HalfbandDecimator::decimate4xTwo(HalfbandDecimator& first, float* firstOut32,
                                      const float* firstIn128, HalfbandDecimator& second,
                                      float* secondOut32, const float* secondIn128) noexcept
{
    // The two stages in one pass: each output of the 2x stage takes two of the 4x stage.
    DecimatorPair fourTimes(halfband::decimate4xChainA, halfband::decimate4xChainB, 2, first.stage1,
                            second.stage1);
    DecimatorPair twice(halfband::rate2xChainA, halfband::rate2xChainB, chainBState, first.stage2,
                        second.stage2);

    for (int j = 0; j < 32; ++j)
    {
        const auto even = fourTimes.step(loadInputPair(firstIn128, secondIn128, 2 * j));
        const auto odd = fourTimes.step(loadInputPair(firstIn128, secondIn128, 2 * j + 1));
        const auto lanes = _mm_shuffle_ps(even, odd, _MM_SHUFFLE(2, 0, 2, 0));
        const auto halfway = _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(3, 1, 2, 0));
        storeOutputPair(twice.step(halfway), firstOut32, secondOut32, j);
    }

    fourTimes.finish();
    twice.finish();
}

void HalfbandDecimator::decimate2xTwo(HalfbandDecimator& first, float* firstOut32,
                                      const float* firstIn64, HalfbandDecimator& second,
                                      float* secondOut32, const float* secondIn64) noexcept
{
    DecimatorPair twice(halfband::rate2xChainA, halfband::rate2xChainB, chainBState, first.stage2,
                        second.stage2);

    for (int j = 0; j < 32; ++j)
        storeOutputPair(twice.step(loadInputPair(firstIn64, secondIn64, j)), firstOut32,
                        secondOut32, j);

    twice.finish();
}
