#pragma once

#include <emmintrin.h>

#include <functional>

/** Helpers for four float lanes of SSE2, which every x86-64 processor has. */
namespace fourLanes
{
/** The lanes moved up by n places, zeros coming in at the bottom. */
template <int n> inline __m128 shiftUp(__m128 lanes) noexcept
{
    return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(lanes), 4 * n));
}

/** Lane k in all four lanes. */
template <int k> inline __m128 broadcast(__m128 lanes) noexcept
{
    return _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(k, k, k, k));
}

/** A float of each of four records in its lane, 0 in the lanes of null records; field is a
    pointer to a float member or a callable returning the float of a record. */
template <typename Record, typename Field>
inline __m128 gather(Record* const (&records)[4], Field field) noexcept
{
    const auto get = [&](int k)
    { return records[k] != nullptr ? static_cast<float>(std::invoke(field, *records[k])) : 0.0f; };
    return _mm_setr_ps(get(0), get(1), get(2), get(3));
}

/** Stores each lane in the float of its record that field names (as for gather(), returning a
    reference); the lanes of null records are dropped. */
template <typename Record, typename Field>
inline void scatter(__m128 lanes, Record* const (&records)[4], Field field) noexcept
{
    alignas(16) float values[4];
    _mm_store_ps(values, lanes);

    for (int k = 0; k < 4; ++k)
        if (records[k] != nullptr)
            std::invoke(field, *records[k]) = values[k];
}

/** Two block runs (the channels of a pair; Run has step(out) for the next four samples and
    finish()) through their 32-sample blocks side by side, so that their chains overlap. */
template <typename Run>
inline void runSideBySide(Run& first, float* firstOut, Run& second, float* secondOut) noexcept
{
    for (int i = 0; i < 32; i += 4)
    {
        first.step(firstOut + i);
        second.step(secondOut + i);
    }
    first.finish();
    second.finish();
}
} // namespace fourLanes
