#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/core/StaticTables.h"

#include <xmmintrin.h>
#include <emmintrin.h>

// Fixed-length operations on blocks of 32 samples, destination first. Plain pointers are arrays of
// 32 floats, 16-byte aligned for speed (unaligned arrays work too). Real-time safe: no allocation,
// no locks.

/** blockFill kinds. */
constexpr int blockFillZeros = 0;
constexpr int blockFillOnes = 1;
constexpr int blockFillNoise = 2;

namespace blockops_detail
{
constexpr int numVectors = SampleBlock::numSamples / 4;

template <typename Operation> inline void forEachVector(Operation&& operation) noexcept
{
    for (int i = 0; i < numVectors * 4; i += 4)
        operation(i);
}
} // namespace blockops_detail

/** Copies 32 floats from an array of any alignment. */
inline void blockCopyFromArray(SampleBlock& dst, const float* src) noexcept
{
    blockops_detail::forEachVector([&](int i)
                                   { _mm_store_ps(dst.data + i, _mm_loadu_ps(src + i)); });
}

/** Copies the 32 samples of src. */
inline void blockCopy(SampleBlock& dst, const SampleBlock& src) noexcept
{
    blockops_detail::forEachVector([&](int i)
                                   { _mm_store_ps(dst.data + i, _mm_load_ps(src.data + i)); });
}

/** Fills dst by kind: blockFillOnes every sample 1; blockFillNoise 32 samples in order from the
    shared generator (audio thread only); any other kind zeros. */
void blockFill(SampleBlock& dst, int kind) noexcept;

/** dst = a + b */
inline void blockAdd(float* dst, const float* a, const float* b) noexcept
{
    blockops_detail::forEachVector(
        [&](int i)
        { _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i))); });
}

/** dst = a - b */
inline void blockSubtract(float* dst, const float* a, const float* b) noexcept
{
    blockops_detail::forEachVector(
        [&](int i)
        { _mm_storeu_ps(dst + i, _mm_sub_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i))); });
}

/** dst = src * gain */
inline void blockScale(float* dst, const float* src, float gain) noexcept
{
    const auto g = _mm_set1_ps(gain);
    blockops_detail::forEachVector(
        [&](int i) { _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(src + i), g)); });
}

/** dst += src */
inline void blockAddInPlace(float* dst, const float* src) noexcept
{
    blockAdd(dst, dst, src);
}

/** dst += src * gain */
inline void blockAddScaledInPlace(float* dst, const float* src, float gain) noexcept
{
    const auto g = _mm_set1_ps(gain);
    blockops_detail::forEachVector(
        [&](int i)
        {
            _mm_storeu_ps(dst + i,
                          _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(_mm_loadu_ps(src + i), g)));
        });
}

/** dst = dst * gain + src * srcGain */
inline void blockMixInPlace(float* dst, float gain, const float* src, float srcGain) noexcept
{
    const auto g = _mm_set1_ps(gain);
    const auto h = _mm_set1_ps(srcGain);
    blockops_detail::forEachVector(
        [&](int i)
        {
            _mm_storeu_ps(dst + i, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(dst + i), g),
                                              _mm_mul_ps(_mm_loadu_ps(src + i), h)));
        });
}

/** dst -= src */
inline void blockSubtractInPlace(float* dst, const float* src) noexcept
{
    blockSubtract(dst, dst, src);
}

/** dst += (src - dst) * t: dst moves towards src by the fraction t. */
inline void blockLerpInPlace(float* dst, const float* src, float t) noexcept
{
    const auto f = _mm_set1_ps(t);
    blockops_detail::forEachVector(
        [&](int i)
        {
            const auto d = _mm_loadu_ps(dst + i);
            _mm_storeu_ps(dst + i,
                          _mm_add_ps(d, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(src + i), d), f)));
        });
}

/** dst = (dst + (src - dst) * t) * gain: blockLerpInPlace, then blockScaleInPlace, in one pass. */
inline void blockLerpScaledInPlace(float* dst, const float* src, float t, float gain) noexcept
{
    const auto f = _mm_set1_ps(t);
    const auto g = _mm_set1_ps(gain);
    blockops_detail::forEachVector(
        [&](int i)
        {
            const auto d = _mm_loadu_ps(dst + i);
            const auto lerped = _mm_add_ps(d, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(src + i), d), f));
            _mm_storeu_ps(dst + i, _mm_mul_ps(lerped, g));
        });
}

/** dst = a * b */
inline void blockMultiply(float* dst, const float* a, const float* b) noexcept
{
    blockops_detail::forEachVector(
        [&](int i)
        { _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i))); });
}

/** dst *= src */
inline void blockMultiplyInPlace(float* dst, const float* src) noexcept
{
    blockMultiply(dst, dst, src);
}

/** dst *= gain */
inline void blockScaleInPlace(float* dst, float gain) noexcept
{
    blockScale(dst, dst, gain);
}

/** The largest magnitude of the 32 samples (0 for silence). */
inline float blockPeak(const float* src) noexcept
{
    const auto mask = _mm_castsi128_ps(
        _mm_load_si128(reinterpret_cast<const __m128i*>(StaticTables::absoluteValueMask)));
    auto peak = _mm_setzero_ps();
    blockops_detail::forEachVector(
        [&](int i) { peak = _mm_max_ps(peak, _mm_and_ps(_mm_loadu_ps(src + i), mask)); });

    peak = _mm_max_ps(peak, _mm_movehl_ps(peak, peak));
    peak = _mm_max_ss(peak, _mm_shuffle_ps(peak, peak, 1));
    return _mm_cvtss_f32(peak);
}

/** Replaces each sample by its magnitude; any alignment. */
inline void blockAbsInPlace(float* data) noexcept
{
    const auto mask = _mm_castsi128_ps(
        _mm_load_si128(reinterpret_cast<const __m128i*>(StaticTables::absoluteValueMask)));
    blockops_detail::forEachVector(
        [&](int i) { _mm_storeu_ps(data + i, _mm_and_ps(_mm_loadu_ps(data + i), mask)); });
}

/** The sum of the 32 squares (the block's energy). */
inline float blockSumOfSquares(const float* data) noexcept
{
    auto sum = _mm_setzero_ps();
    blockops_detail::forEachVector(
        [&](int i)
        {
            const auto v = _mm_loadu_ps(data + i);
            sum = _mm_add_ps(sum, _mm_mul_ps(v, v));
        });

    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    sum = _mm_add_ss(sum, _mm_shuffle_ps(sum, sum, 1));
    return _mm_cvtss_f32(sum);
}
