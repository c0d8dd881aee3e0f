#include "dsp/fft/ComplexFft32.h"

#include "dsp/core/CpuFeatures.h"

#include <cmath>

#include <immintrin.h>

namespace
{
#define AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

/** Four interleaved complex values times the factors at w: w[0..7] the real parts, each twice,
    w[8..15] (-im, im). */
AVX2_INLINE __m256 multiply(__m256 a, const float* w) noexcept
{
    const __m256 swapped = _mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm256_add_ps(_mm256_mul_ps(a, _mm256_load_ps(w)),
                         _mm256_mul_ps(swapped, _mm256_load_ps(w + 8)));
}

/** Times -i (forward) or i (inverse). */
template <bool inverse> AVX2_INLINE __m256 rotate(__m256 a) noexcept
{
    const __m256 swapped = _mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1));
    const __m256 signs = inverse
                             ? _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f)
                             : _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f);
    return _mm256_xor_ps(swapped, signs);
}

/** Times the constant c = re + i im in every lane. */
AVX2_INLINE __m256 multiplyBy(__m256 a, float re, float im) noexcept
{
    const __m256 swapped = _mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm256_add_ps(
        _mm256_mul_ps(a, _mm256_set1_ps(re)),
        _mm256_mul_ps(swapped, _mm256_setr_ps(-im, im, -im, im, -im, im, -im, im)));
}

/** Lane-parallel four-point DFTs of u[0..3] into y[0..3]. */
template <bool inverse> AVX2_INLINE void dft4(const __m256* u, __m256* y) noexcept
{
    const __m256 t0 = _mm256_add_ps(u[0], u[2]), t1 = _mm256_sub_ps(u[0], u[2]);
    const __m256 t2 = _mm256_add_ps(u[1], u[3]);
    const __m256 t3 = rotate<inverse>(_mm256_sub_ps(u[1], u[3]));
    y[0] = _mm256_add_ps(t0, t2);
    y[1] = _mm256_add_ps(t1, t3);
    y[2] = _mm256_sub_ps(t0, t2);
    y[3] = _mm256_sub_ps(t1, t3);
}

/** Rows r[0..3] of four complex values each into columns c[0..3]. */
AVX2_INLINE void transpose4(const __m256* r, __m256* c) noexcept
{
    const __m256d r0 = _mm256_castps_pd(r[0]), r1 = _mm256_castps_pd(r[1]);
    const __m256d r2 = _mm256_castps_pd(r[2]), r3 = _mm256_castps_pd(r[3]);
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
    c[0] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20));
    c[1] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20));
    c[2] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31));
    c[3] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31));
}

// Index j = j1 + 8 j2 and k = 4 k1 + k2: four-point DFTs over j2, twiddles w32^(j1 k2), then
// eight-point DFTs over j1 (even and odd four-point halves), whose results k1 hold the four
// outputs 4 k1 .. 4 k1 + 3 in order.
template <bool inverse>
__attribute__((target("avx2"))) void runFft32(const float* in, float* out,
                                              const float (*twiddles)[2][2][8]) noexcept
{
    __m256 y[2][4]; // [lanes j1 = 0..3 or 4..7][k2]
    for (int half = 0; half < 2; ++half)
    {
        const __m256 u[4] = {_mm256_loadu_ps(in + 8 * half), _mm256_loadu_ps(in + 16 + 8 * half),
                             _mm256_loadu_ps(in + 32 + 8 * half),
                             _mm256_loadu_ps(in + 48 + 8 * half)};
        dft4<inverse>(u, y[half]);
        for (int k2 = 1; k2 < 4; ++k2)
            y[half][k2] = multiply(y[half][k2], twiddles[k2 - 1][half][0]);
    }

    __m256 c[8]; // [j1], lanes k2
    transpose4(y[0], c);
    transpose4(y[1], c + 4);

    const __m256 evenInputs[4] = {c[0], c[2], c[4], c[6]};
    const __m256 oddInputs[4] = {c[1], c[3], c[5], c[7]};
    __m256 even[4], odd[4];
    dft4<inverse>(evenInputs, even);
    dft4<inverse>(oddInputs, odd);

    const float h = (float)M_SQRT1_2;
    const float s = inverse ? 1.0f : -1.0f; // the sign of the exponent
    odd[1] = multiplyBy(odd[1], h, s * h);
    odd[2] = rotate<inverse>(odd[2]);
    odd[3] = multiplyBy(odd[3], -h, s * h);

    for (int k = 0; k < 4; ++k)
    {
        _mm256_storeu_ps(out + 8 * k, _mm256_add_ps(even[k], odd[k]));
        _mm256_storeu_ps(out + 32 + 8 * k, _mm256_sub_ps(even[k], odd[k]));
    }
    _mm256_zeroupper();
}
} // namespace

ComplexFft32::ComplexFft32() noexcept
{
    for (int d = 0; d < 2; ++d)
        for (int k2 = 1; k2 < 4; ++k2)
            for (int half = 0; half < 2; ++half)
                for (int lane = 0; lane < 4; ++lane)
                {
                    const int j1 = 4 * half + lane;
                    const double sign = d == 0 ? -1.0 : 1.0;
                    const double angle = sign * 2.0 * M_PI * j1 * k2 / numPoints;
                    float* w = twiddles[d][k2 - 1][half][0];
                    w[2 * lane] = w[2 * lane + 1] = (float)std::cos(angle);
                    w[8 + 2 * lane] = (float)-std::sin(angle);
                    w[8 + 2 * lane + 1] = (float)std::sin(angle);
                }
}

bool ComplexFft32::isAvailable() noexcept
{
    return cpufeatures::hasAvx2();
}

void ComplexFft32::run(const float* in, float* out, int direction) const noexcept
{
    if (direction >= 0)
        runFft32<false>(in, out, twiddles[0]);
    else
        runFft32<true>(in, out, twiddles[1]);
}
