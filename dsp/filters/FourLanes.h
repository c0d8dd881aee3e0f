#pragma once

#include <emmintrin.h>

/** Helpers for four float lanes of SSE2, which every x86-64 processor has. */
namespace fourLanes
{
/** The lanes moved up by n places, zeros coming in at the bottom. */
template <int n>
inline __m128 shiftUp(__m128 lanes) noexcept
{
    return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(lanes), 4 * n));
}

/** Lane k in all four lanes. */
template <int k>
inline __m128 broadcast(__m128 lanes) noexcept
{
    return _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(k, k, k, k));
}
} // namespace fourLanes
