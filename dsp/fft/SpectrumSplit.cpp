#include "dsp/fft/SpectrumSplit.h"

#include "dsp/core/CpuFeatures.h"

#include <cmath>

#include <immintrin.h>

namespace
{
#define AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

/** Complex factor k of two rows for the multiplies: re holds (Re c, Re c), im (-Im c, Im c). */
void setFactor(float* re, float* im, int k, double real, double imag) noexcept
{
    re[2 * k] = re[2 * k + 1] = (float)real;
    im[2 * k] = (float)-imag;
    im[2 * k + 1] = (float)imag;
}

// SSE: two interleaved complex values per vector.

inline __m128 multiplyPair(__m128 a, const float* re, const float* im) noexcept
{
    const __m128 swapped = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(_mm_mul_ps(a, _mm_load_ps(re)), _mm_mul_ps(swapped, _mm_load_ps(im)));
}

inline __m128 conjugatePair(__m128 a) noexcept
{
    return _mm_xor_ps(a, _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f));
}

/** The complex values h - k and h - k - 1 of v, in that order. */
inline __m128 loadMirroredPair(const float* v, int h, int k) noexcept
{
    const __m128 pair = _mm_loadu_ps(v + 2 * (h - k - 1));
    return _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(1, 0, 3, 2));
}

inline void splitPair(const float* z, float* out, const float* re, const float* im, int h,
                      int k) noexcept
{
    const __m128 zk = _mm_load_ps(z + 2 * k);
    const __m128 zm = conjugatePair(loadMirroredPair(z, h, k));
    const __m128 even = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(zk, zm));
    const __m128 x = _mm_add_ps(even, multiplyPair(_mm_sub_ps(zk, zm), re + 2 * k, im + 2 * k));
    _mm_storeu_ps(out + 2 * k, conjugatePair(x));
}

inline void unsplitPair(float* z, const float* re, const float* im, float scale, int k, __m128 yk,
                        __m128 ym) noexcept
{
    const __m128 xk = conjugatePair(yk);
    const __m128 sum = _mm_add_ps(xk, ym), difference = _mm_sub_ps(xk, ym);
    _mm_store_ps(z + 2 * k, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(scale), sum),
                                       multiplyPair(difference, re + 2 * k, im + 2 * k)));
}

// AVX2: four per vector, the same operations (no FMA, which would round differently).

AVX2_INLINE __m256 multiplyQuad(__m256 a, const float* re, const float* im) noexcept
{
    const __m256 swapped = _mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm256_add_ps(_mm256_mul_ps(a, _mm256_load_ps(re)),
                         _mm256_mul_ps(swapped, _mm256_load_ps(im)));
}

AVX2_INLINE __m256 conjugateQuad(__m256 a) noexcept
{
    return _mm256_xor_ps(a, _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f));
}

/** The complex values h - k .. h - k - 3 of v, in that order. */
AVX2_INLINE __m256 loadMirroredQuad(const float* v, int h, int k) noexcept
{
    const __m256 quad = _mm256_loadu_ps(v + 2 * (h - k - 3));
    const __m256 halvesSwapped = _mm256_permute2f128_ps(quad, quad, 1);
    return _mm256_permute_ps(halvesSwapped, _MM_SHUFFLE(1, 0, 3, 2));
}

__attribute__((target("avx2"))) void splitAvx2(const float* z, float* out, const float* re,
                                               const float* im, int h) noexcept
{
    const __m256 half = _mm256_set1_ps(0.5f);
    for (int k = 0; k < h; k += 4)
    {
        const __m256 zk = _mm256_load_ps(z + 2 * k);
        const __m256 zm = conjugateQuad(loadMirroredQuad(z, h, k));
        const __m256 even = _mm256_mul_ps(half, _mm256_add_ps(zk, zm));
        const __m256 x =
            _mm256_add_ps(even, multiplyQuad(_mm256_sub_ps(zk, zm), re + 2 * k, im + 2 * k));
        _mm256_storeu_ps(out + 2 * k, conjugateQuad(x));
    }
    _mm256_zeroupper();
}

AVX2_INLINE void unsplitQuad(float* z, const float* re, const float* im, __m256 scale, int k,
                             __m256 yk, __m256 ym) noexcept
{
    const __m256 xk = conjugateQuad(yk);
    const __m256 sum = _mm256_add_ps(xk, ym), difference = _mm256_sub_ps(xk, ym);
    _mm256_store_ps(z + 2 * k, _mm256_add_ps(_mm256_mul_ps(scale, sum),
                                             multiplyQuad(difference, re + 2 * k, im + 2 * k)));
}

__attribute__((target("avx2"))) void unsplitAvx2(const float* packed, float* z, const float* re,
                                                 const float* im, float scale, int h) noexcept
{
    const int n = 2 * h;
    const __m256 s = _mm256_set1_ps(scale);
    const __m256 first = _mm256_blend_ps(_mm256_loadu_ps(packed), _mm256_setzero_ps(), 2);
    const __m256 firstMirrors =
        _mm256_setr_ps(packed[1], 0.0f, packed[n - 2], packed[n - 1], packed[n - 4], packed[n - 3],
                       packed[n - 6], packed[n - 5]);
    unsplitQuad(z, re, im, s, 0, first, firstMirrors);
    for (int k = 4; k < h; k += 4)
        unsplitQuad(z, re, im, s, k, _mm256_loadu_ps(packed + 2 * k),
                    loadMirroredQuad(packed, h, k));
    _mm256_zeroupper();
}
} // namespace

void SpectrumSplit::init(int n)
{
    size = n;
    avx2 = n >= 8 && cpufeatures::hasAvx2();
    forwardFactors.allocate(2 * (size_t)n);
    inverseFactors.allocate(2 * (size_t)n);
    for (int k = 0; k < n / 2; ++k)
    {
        const double angle = 2.0 * M_PI * k / n, c = std::cos(angle), s = std::sin(angle);
        setFactor(forwardFactors.data(), forwardFactors.data() + n, k, -0.5 * s, -0.5 * c);
        setFactor(inverseFactors.data(), inverseFactors.data() + n, k, -s / n, c / n);
    }
}

// Z[n/2] = Z[0], the mirror of bin 0: the formula then gives the DC value in out[0], and the
// Nyquist value E[0] - O[0] goes into out[1].
void SpectrumSplit::split(float* z, float* out) const noexcept
{
    z[size] = z[0];
    z[size + 1] = z[1];

    const int h = size / 2;
    const float* re = forwardFactors.data();
    const float* im = re + size;
    if (avx2)
        splitAvx2(z, out, re, im, h);
    else
        for (int k = 0; k < h; k += 2)
            splitPair(z, out, re, im, h, k);
    out[1] = z[0] - z[1];
}

// With X[k] the conjugated packed bins, E = (X[k] + conj X[n/2 - k]) / 2 and
// O = (X[k] - conj X[n/2 - k]) conj(w^k) / 2, and Z = E + i O. Bins 0 and 1 and their mirrors
// n/2 and n/2 - 1 come first: the packed DC and Nyquist values are real.
void SpectrumSplit::unsplit(const float* packed, float* z) const noexcept
{
    const int h = size / 2;
    const float* re = inverseFactors.data();
    const float* im = re + size;
    const float scale = 1.0f / (float)size;
    if (avx2)
    {
        unsplitAvx2(packed, z, re, im, scale, h);
        return;
    }

    unsplitPair(z, re, im, scale, 0, _mm_setr_ps(packed[0], 0.0f, packed[2], packed[3]),
                _mm_setr_ps(packed[1], 0.0f, packed[size - 2], packed[size - 1]));
    for (int k = 2; k < h; k += 2)
        unsplitPair(z, re, im, scale, k, _mm_loadu_ps(packed + 2 * k),
                    loadMirroredPair(packed, h, k));
}
