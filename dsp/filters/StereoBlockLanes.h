#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/SectionPairLanes.h"

#include <immintrin.h>

/** A 32-sample block of a channel pair held in eight AVX2 registers: group k holds samples
    4k..4k+3 of the first channel in its low half and those of the second in its high half. A
    chain of sections runs over the pair without storing the block between them, each section
    pair stepped as sectionPairLanes steps it, so with the results of its processTwoBlocksTo.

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
            groups[k] = sectionPairLanes::loadPair(first + 4 * k, second + 4 * k);
    }

    [[gnu::always_inline, gnu::target("avx2")]] void store(float* first,
                                                           float* second) const noexcept
    {
        for (int k = 0; k < numGroups; ++k)
            sectionPairLanes::storePair(groups[k], first + 4 * k, second + 4 * k);
    }

    /** first.processTwoBlocksTo with second in place. */
    [[gnu::always_inline, gnu::target("avx2")]] void
    runFirstOrder(FirstOrderSection& first, FirstOrderSection& second) noexcept
    {
        if (first.isPassThrough() && second.isPassThrough())
        {
            sectionPairLanes::storeLast(groups[numGroups - 1], first.x1, second.x1);
            first.y1 = first.x1;
            second.y1 = second.x1;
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

        run<sectionPairLanes::FirstOrderPair>(first, second);
    }

    /** first.processTwoBlocksTo with second in place. */
    [[gnu::always_inline, gnu::target("avx2")]] void runBiquad(BiquadSection& first,
                                                               BiquadSection& second) noexcept
    {
        run<sectionPairLanes::BiquadPair>(first, second);
    }

    /** What running a pass-through biquad pair leaves: the samples as they are, both histories
        at the last two samples. */
    [[gnu::always_inline, gnu::target("avx2")]] void
    passBiquad(BiquadSection& first, BiquadSection& second) const noexcept
    {
        const __m256 last = groups[numGroups - 1];
        sectionPairLanes::storeLast(last, first.x1, second.x1);
        sectionPairLanes::storeLast(sectionPairLanes::broadcast<2>(last), first.x2, second.x2);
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

private:
    template <typename Pair, typename Section>
    [[gnu::always_inline, gnu::target("avx2")]] void run(Section& first, Section& second) noexcept
    {
        Pair pair(first, second);

        for (auto& group : groups)
            group = pair.step(group);

        pair.finish();
    }
};
