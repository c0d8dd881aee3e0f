#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/SectionRunWeights.h"

#include <immintrin.h>

/** A 32-sample block of a channel pair held in eight AVX2 registers: group k holds samples
    4k..4k+3 of the first channel in its low half and those of the second in its high half. A
    chain of sections runs over the pair without storing the block between them, each section
    pair with the float operations of its processTwoBlocksTo, in the same order (no fused
    multiply-add), so the results are the same.

    Only for functions compiled for AVX2 (target("avx2")), which every member is inlined into:
    AVX2 values never cross a call. Real-time safe.
*/
struct StereoBlockLanes
{
    static constexpr int numGroups = 8;

    __m256 groups[numGroups];

    [[gnu::always_inline, gnu::target("avx2")]] void load(const float* first,
                                                          const float* second) noexcept
    {
        for (int k = 0; k < numGroups; ++k)
            groups[k] = pairOf(_mm_loadu_ps(first + 4 * k), _mm_loadu_ps(second + 4 * k));
    }

    [[gnu::always_inline, gnu::target("avx2")]] void store(float* first,
                                                           float* second) const noexcept
    {
        for (int k = 0; k < numGroups; ++k)
        {
            _mm_storeu_ps(first + 4 * k, _mm256_castps256_ps128(groups[k]));
            _mm_storeu_ps(second + 4 * k, _mm256_extractf128_ps(groups[k], 1));
        }
    }

    /** first.processTwoBlocksTo with second in place. */
    [[gnu::always_inline, gnu::target("avx2")]] void
    runFirstOrder(FirstOrderSection& first, FirstOrderSection& second) noexcept
    {
        if (first.isPassThrough() && second.isPassThrough())
        {
            first.x1 = first.y1 = lastOfFirst(groups[numGroups - 1]);
            second.x1 = second.y1 = lastOfSecond(groups[numGroups - 1]);
            return;
        }

        if (first.isPassThrough() || second.isPassThrough())
        {
            alignas(32) float firstData[32], secondData[32];
            store(firstData, secondData);
            FirstOrderSection::processTwoBlocksTo(first, firstData, firstData, second, secondData,
                                                  secondData);
            load(firstData, secondData);
            return;
        }

        // Forward sums b0 x + b1 x1, the inputs before each group's first taken from the
        // group before it.
        const __m256 gain0 = pairOf(first.b0, second.b0), gain1 = pairOf(first.b1, second.b1);
        __m256 before = pairOf(_mm_setr_ps(0.0f, 0.0f, 0.0f, first.x1),
                               _mm_setr_ps(0.0f, 0.0f, 0.0f, second.x1));
        first.x1 = lastOfFirst(groups[numGroups - 1]);
        second.x1 = lastOfSecond(groups[numGroups - 1]);

        for (auto& group : groups)
        {
            const __m256 x = group;
            group = _mm256_add_ps(_mm256_mul_ps(gain0, x),
                                  _mm256_mul_ps(gain1, shiftedIn<1>(x, before)));
            before = x;
        }

        const FirstOrderRunWeights a(first), b(second);
        const __m256 feedback = pairOf(a.feedback, b.feedback);
        const __m256 feedbackSquared = pairOf(a.feedbackSquared, b.feedbackSquared);
        const __m256 powers = pairOf(_mm_loadu_ps(a.powers), _mm_loadu_ps(b.powers));
        __m256 previous = pairOf(first.y1, second.y1);

        for (auto& group : groups)
        {
            __m256 sums = group;
            sums = _mm256_add_ps(sums, _mm256_mul_ps(feedback, shiftUp<1>(sums)));
            sums = _mm256_add_ps(sums, _mm256_mul_ps(feedbackSquared, shiftUp<2>(sums)));
            group = _mm256_add_ps(sums, _mm256_mul_ps(powers, previous));
            previous = _mm256_shuffle_ps(group, group, _MM_SHUFFLE(3, 3, 3, 3));
        }

        first.y1 = lastOfFirst(previous);
        second.y1 = lastOfSecond(previous);
    }

    /** first.processTwoBlocksTo with second in place. */
    [[gnu::always_inline, gnu::target("avx2")]] void runBiquad(BiquadSection& first,
                                                               BiquadSection& second) noexcept
    {
        const __m256 gain0 = pairOf(first.b0, second.b0), gain1 = pairOf(first.b1, second.b1);
        const __m256 gain2 = pairOf(first.b2, second.b2);
        __m256 before = pairOf(_mm_setr_ps(0.0f, 0.0f, first.x2, first.x1),
                               _mm_setr_ps(0.0f, 0.0f, second.x2, second.x1));
        takeLastTwoInputs(first, second);

        for (auto& group : groups)
        {
            const __m256 x = group;
            group = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gain0, x),
                                                _mm256_mul_ps(gain1, shiftedIn<1>(x, before))),
                                  _mm256_mul_ps(gain2, shiftedIn<2>(x, before)));
            before = x;
        }

        const BiquadRunWeights a(first), b(second);
        const __m256 spread1 = pairOf(a.spread1, b.spread1);
        const __m256 spread2 = pairOf(a.spread2, b.spread2);
        const __m256 spread3 = pairOf(a.spread3, b.spread3);
        const __m256 bothWeights = pairOf(_mm_loadu_ps(a.fromBoth), _mm_loadu_ps(b.fromBoth));
        const __m256 beforeLastWeights =
            pairOf(_mm_loadu_ps(a.fromBeforeLast), _mm_loadu_ps(b.fromBeforeLast));
        __m256 last = pairOf(first.y1, second.y1);
        __m256 beforeLast = pairOf(first.y2, second.y2);

        for (auto& group : groups)
        {
            const __m256 sums = group;
            const __m256 spread =
                _mm256_add_ps(_mm256_add_ps(sums, _mm256_mul_ps(spread1, shiftUp<1>(sums))),
                              _mm256_add_ps(_mm256_mul_ps(spread2, shiftUp<2>(sums)),
                                            _mm256_mul_ps(spread3, shiftUp<3>(sums))));
            const __m256 history =
                _mm256_add_ps(_mm256_mul_ps(bothWeights, last),
                              _mm256_mul_ps(beforeLastWeights, _mm256_sub_ps(beforeLast, last)));
            group = _mm256_add_ps(spread, history);
            last = _mm256_shuffle_ps(group, group, _MM_SHUFFLE(3, 3, 3, 3));
            beforeLast = _mm256_shuffle_ps(group, group, _MM_SHUFFLE(2, 2, 2, 2));
        }

        first.y1 = lastOfFirst(last);
        first.y2 = lastOfFirst(beforeLast);
        second.y1 = lastOfSecond(last);
        second.y2 = lastOfSecond(beforeLast);
    }

    /** What running a pass-through biquad pair leaves: the samples as they are, both histories
        at the last two samples. */
    [[gnu::always_inline, gnu::target("avx2")]] void
    passBiquad(BiquadSection& first, BiquadSection& second) const noexcept
    {
        takeLastTwoInputs(first, second);
        first.y1 = first.x1;
        first.y2 = first.x2;
        second.y1 = second.x1;
        second.y2 = second.x2;
    }

    /** Every sample times gain. */
    [[gnu::always_inline, gnu::target("avx2")]] void scale(float gain) noexcept
    {
        const __m256 g = _mm256_set1_ps(gain);

        for (auto& group : groups)
            group = _mm256_mul_ps(group, g);
    }

    /** The samples of the low and high half of a register in both its halves. */
    [[gnu::always_inline, gnu::target("avx2")]] static __m256 pairOf(__m128 low,
                                                                     __m128 high) noexcept
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
    }

    [[gnu::always_inline, gnu::target("avx2")]] static __m256 pairOf(float low, float high) noexcept
    {
        return pairOf(_mm_set1_ps(low), _mm_set1_ps(high));
    }

private:
    /** Lane 3 of the low half. */
    [[gnu::always_inline, gnu::target("avx2")]] static float lastOfFirst(__m256 lanes) noexcept
    {
        const __m128 low = _mm256_castps256_ps128(lanes);
        return _mm_cvtss_f32(_mm_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 3, 3)));
    }

    /** Lane 3 of the high half. */
    [[gnu::always_inline, gnu::target("avx2")]] static float lastOfSecond(__m256 lanes) noexcept
    {
        const __m128 high = _mm256_extractf128_ps(lanes, 1);
        return _mm_cvtss_f32(_mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 3, 3)));
    }

    /** Each half moved up by n lanes, zeros coming in. */
    template <int n>
    [[gnu::always_inline, gnu::target("avx2")]] static __m256 shiftUp(__m256 lanes) noexcept
    {
        return _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(lanes), 4 * n));
    }

    /** Each half of x moved up by n lanes, the top n lanes of the same half of before coming
        in: the inputs n samples back. */
    template <int n>
    [[gnu::always_inline, gnu::target("avx2")]] static __m256 shiftedIn(__m256 x,
                                                                        __m256 before) noexcept
    {
        return _mm256_castsi256_ps(
            _mm256_alignr_epi8(_mm256_castps_si256(x), _mm256_castps_si256(before), 16 - 4 * n));
    }

    [[gnu::always_inline, gnu::target("avx2")]] void
    takeLastTwoInputs(BiquadSection& first, BiquadSection& second) const noexcept
    {
        const __m256 last = groups[numGroups - 1];
        const __m256 beforeLast = _mm256_shuffle_ps(last, last, _MM_SHUFFLE(2, 2, 2, 2));
        first.x1 = lastOfFirst(last);
        first.x2 = _mm_cvtss_f32(_mm256_castps256_ps128(beforeLast));
        second.x1 = lastOfSecond(last);
        second.x2 = _mm_cvtss_f32(_mm256_extractf128_ps(beforeLast, 1));
    }
};
