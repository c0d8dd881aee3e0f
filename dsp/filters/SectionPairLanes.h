#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/SectionRunWeights.h"

#include <immintrin.h>

/** Filter sections of a channel pair in the two halves of AVX2 vectors, four samples of each
    channel per step: the first section's samples in the low half, the second's in the high
    half. Each half does the float operations of the sections' block runs (processBlockTo,
    processTwoBlocksTo) in their order, so a chain of steps gives the results of running the
    sections one block after another; stepping a chain group by group keeps the block in
    registers and lets the sections' feedback chains overlap.

    For functions built with AVX2 only (check cpufeatures::hasAvx2 first): every member is
    inlined into its caller, since a function built without AVX may not take an __m256.
    First-order sections must not be pass-through (processBlockTo copies those). */
namespace sectionPairLanes
{
#define ZEL_PAIR_LANES __attribute__((target("avx2"), always_inline)) inline

/** The low half from first, the high half from second. */
ZEL_PAIR_LANES __m256 pairOf(float first, float second) noexcept
{
    return _mm256_setr_m128(_mm_set1_ps(first), _mm_set1_ps(second));
}

ZEL_PAIR_LANES __m256 pairOf(__m128 first, __m128 second) noexcept
{
    return _mm256_setr_m128(first, second);
}

/** Four samples of each of two blocks. */
ZEL_PAIR_LANES __m256 loadPair(const float* first, const float* second) noexcept
{
    return _mm256_setr_m128(_mm_loadu_ps(first), _mm_loadu_ps(second));
}

ZEL_PAIR_LANES void storePair(__m256 lanes, float* first, float* second) noexcept
{
    _mm_storeu_ps(first, _mm256_castps256_ps128(lanes));
    _mm_storeu_ps(second, _mm256_extractf128_ps(lanes, 1));
}

/** Each half's lanes moved up by n places, zeros coming in at the bottom. */
template <int n> ZEL_PAIR_LANES __m256 shiftUp(__m256 lanes) noexcept
{
    return _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(lanes), 4 * n));
}

/** Lane k of each half in all four lanes of that half. */
template <int k> ZEL_PAIR_LANES __m256 broadcast(__m256 lanes) noexcept
{
    return _mm256_shuffle_ps(lanes, lanes, _MM_SHUFFLE(k, k, k, k));
}

/** In each half, the last n lanes of previous followed by the first 4 - n of current. */
template <int n> ZEL_PAIR_LANES __m256 delayed(__m256 current, __m256 previous) noexcept
{
    return _mm256_castsi256_ps(_mm256_alignr_epi8(_mm256_castps_si256(current),
                                                  _mm256_castps_si256(previous), 16 - 4 * n));
}

/** A float of each section of the pair in its half. */
template <typename Section, typename Value>
ZEL_PAIR_LANES __m256 gather(const Section& first, const Section& second,
                             Value Section::*field) noexcept
{
    return pairOf(first.*field, second.*field);
}

/** The last lane of each half: the value a block run keeps of its last group. */
ZEL_PAIR_LANES void storeLast(__m256 lanes, float& first, float& second) noexcept
{
    alignas(32) float values[8];
    _mm256_store_ps(values, lanes);
    first = values[3];
    second = values[7];
}

/** A pair of first-order sections. */
class FirstOrderPair
{
public:
    ZEL_PAIR_LANES FirstOrderPair(FirstOrderSection& firstSection,
                                  FirstOrderSection& secondSection) noexcept
        : FirstOrderPair(firstSection, secondSection, FirstOrderRunWeights(firstSection),
                         FirstOrderRunWeights(secondSection))
    {
    }

    /** The next four outputs of each section from their next four inputs. */
    ZEL_PAIR_LANES __m256 step(__m256 x) noexcept
    {
        __m256 sums =
            _mm256_add_ps(_mm256_mul_ps(gain0, x), _mm256_mul_ps(gain1, delayed<1>(x, lastInputs)));
        lastInputs = x;
        sums = _mm256_add_ps(sums, _mm256_mul_ps(feedback, shiftUp<1>(sums)));
        sums = _mm256_add_ps(sums, _mm256_mul_ps(feedbackSquared, shiftUp<2>(sums)));
        const __m256 y = _mm256_add_ps(sums, _mm256_mul_ps(powers, previous));
        previous = broadcast<3>(y);
        return y;
    }

    /** Stores the histories in the sections. */
    ZEL_PAIR_LANES void finish() noexcept
    {
        storeLast(lastInputs, first.x1, second.x1);
        storeLast(previous, first.y1, second.y1);
    }

private:
    ZEL_PAIR_LANES FirstOrderPair(FirstOrderSection& firstSection, FirstOrderSection& secondSection,
                                  const FirstOrderRunWeights& firstWeights,
                                  const FirstOrderRunWeights& secondWeights) noexcept
        : first(firstSection), second(secondSection),
          gain0(gather(first, second, &FirstOrderSection::b0)),
          gain1(gather(first, second, &FirstOrderSection::b1)),
          feedback(pairOf(firstWeights.feedback, secondWeights.feedback)),
          feedbackSquared(pairOf(firstWeights.feedbackSquared, secondWeights.feedbackSquared)),
          powers(pairOf(_mm_loadu_ps(firstWeights.powers), _mm_loadu_ps(secondWeights.powers))),
          previous(gather(first, second, &FirstOrderSection::y1)),
          lastInputs(gather(first, second, &FirstOrderSection::x1))
    {
    }

    FirstOrderSection& first;
    FirstOrderSection& second;
    __m256 gain0, gain1, feedback, feedbackSquared, powers, previous, lastInputs;
};

/** A pair of biquad sections. */
class BiquadPair
{
public:
    ZEL_PAIR_LANES BiquadPair(BiquadSection& firstSection, BiquadSection& secondSection) noexcept
        : first(firstSection), second(secondSection),
          gain0(gather(first, second, &BiquadSection::b0)),
          gain1(gather(first, second, &BiquadSection::b1)),
          gain2(gather(first, second, &BiquadSection::b2)),
          spread1(gather(first, second, &BiquadSection::a1)),
          last(gather(first, second, &BiquadSection::y1)),
          beforeLast(gather(first, second, &BiquadSection::y2)),
          lastInputs(pairOf(_mm_setr_ps(0.0f, 0.0f, first.x2, first.x1),
                            _mm_setr_ps(0.0f, 0.0f, second.x2, second.x1)))
    {
        makeRunWeights();
    }

    /** The next four outputs of each section from their next four inputs. */
    ZEL_PAIR_LANES __m256 step(__m256 x) noexcept
    {
        const __m256 sums = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(gain0, x), _mm256_mul_ps(gain1, delayed<1>(x, lastInputs))),
            _mm256_mul_ps(gain2, delayed<2>(x, lastInputs)));
        lastInputs = x;
        const __m256 spread =
            _mm256_add_ps(_mm256_add_ps(sums, _mm256_mul_ps(spread1, shiftUp<1>(sums))),
                          _mm256_add_ps(_mm256_mul_ps(spread2, shiftUp<2>(sums)),
                                        _mm256_mul_ps(spread3, shiftUp<3>(sums))));
        const __m256 history =
            _mm256_add_ps(_mm256_mul_ps(bothWeights, last),
                          _mm256_mul_ps(beforeLastWeights, _mm256_sub_ps(beforeLast, last)));
        const __m256 y = _mm256_add_ps(spread, history);
        last = broadcast<3>(y);
        beforeLast = broadcast<2>(y);
        return y;
    }

    /** Stores the histories in the sections. */
    ZEL_PAIR_LANES void finish() noexcept
    {
        storeLast(lastInputs, first.x1, second.x1);
        storeLast(broadcast<2>(lastInputs), first.x2, second.x2);
        storeLast(last, first.y1, second.y1);
        storeLast(beforeLast, first.y2, second.y2);
    }

private:
    /** Both sections' BiquadRunWeights with the same float operations, in lanes: the four
        outputs of y = a1 y1 + a2 y2 from y1 = y2 = 1 (lane 0 of each half: fromBoth), from
        y1 = 0, y2 = 1 (lane 1: fromBeforeLast) and from y1 = a1, y2 = 1 (lane 2: spread2 and
        spread3 first), turned into one vector per weight by a transpose of each half. */
    ZEL_PAIR_LANES void makeRunWeights() noexcept
    {
        const __m256 feedback1 = spread1;
        const __m256 feedback2 = gather(first, second, &BiquadSection::a2);
        __m256 previous =
            _mm256_setr_ps(1.0f, 0.0f, first.a1, 0.0f, 1.0f, 0.0f, second.a1, 0.0f);
        __m256 beforePrevious = _mm256_set1_ps(1.0f);
        __m256 responses[4];

        for (auto& response : responses)
        {
            response = _mm256_add_ps(_mm256_mul_ps(feedback1, previous),
                                     _mm256_mul_ps(feedback2, beforePrevious));
            beforePrevious = previous;
            previous = response;
        }

        const __m256 low01 = _mm256_unpacklo_ps(responses[0], responses[1]);
        const __m256 low23 = _mm256_unpacklo_ps(responses[2], responses[3]);
        const __m256 high01 = _mm256_unpackhi_ps(responses[0], responses[1]);
        const __m256 high23 = _mm256_unpackhi_ps(responses[2], responses[3]);
        bothWeights = _mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(1, 0, 1, 0));
        beforeLastWeights = _mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 spreads = _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(1, 0, 1, 0));
        spread2 = broadcast<0>(spreads);
        spread3 = broadcast<1>(spreads);
    }

    BiquadSection& first;
    BiquadSection& second;
    __m256 gain0, gain1, gain2, spread1, spread2, spread3, bothWeights, beforeLastWeights;
    __m256 last, beforeLast, lastInputs;
};

/** Runs a pair (FirstOrderPair or BiquadPair) over the 32-sample blocks of its two sections;
    each out may be its own in, not the other's. It takes no vector, so a function built without
    AVX may call it (after checking cpufeatures::hasAvx2). */
template <typename Pair, typename Section>
__attribute__((target("avx2"))) void runBlocks(Section& first, float* firstOut,
                                               const float* firstIn, Section& second,
                                               float* secondOut, const float* secondIn) noexcept
{
    Pair pair(first, second);
    for (int i = 0; i < 32; i += 4)
        storePair(pair.step(loadPair(firstIn + i, secondIn + i)), firstOut + i, secondOut + i);
    pair.finish();
}

#undef ZEL_PAIR_LANES
} // namespace sectionPairLanes
