#pragma once

#include <emmintrin.h>

/** Natural logarithm and exponential of four float lanes in SSE2, for loops whose chain runs
    through them: short polynomials evaluated in parallel halves (Estrin's scheme), no table and
    no branch; each states its error bound. Any thread; inlined into the caller (built for the
    x86-64 baseline, so also into AVX2 functions, where the compiler may fuse their multiplies
    and adds). */
namespace logExpLanes
{
#define ZEL_LOG_EXP_LANES __attribute__((always_inline)) inline

/** scale x ln(x) for positive, normal, finite x; scale is a power of two, so that it scales the
    coefficients exactly. ln(x) = k ln 2 + ln(m), m = x / 2^k in [2/3, 4/3), ln(m) a polynomial
    of degree 7 in m - 1: within 2.5e-7 (1 + |ln x|) of ln x. */
ZEL_LOG_EXP_LANES __m128 scaledLog(__m128 x, float scale) noexcept
{
    const __m128i bits = _mm_castps_si128(x);
    const __m128i k = _mm_srai_epi32(_mm_sub_epi32(bits, _mm_set1_epi32(0x3f2aaaab)), 23);
    const __m128 m = _mm_castsi128_ps(_mm_sub_epi32(bits, _mm_slli_epi32(k, 23)));
    const __m128 f = _mm_sub_ps(m, _mm_set1_ps(1.0f));

    const auto c = [scale](float coefficient) { return _mm_set1_ps(scale * coefficient); };
    const auto line = [&](__m128 constant, float slope)
    { return _mm_add_ps(constant, _mm_mul_ps(c(slope), f)); };

    // k ln 2 joins the low half while the high half is formed, so that the large terms are
    // rounded twice only.
    const __m128 f2 = _mm_mul_ps(f, f);
    const __m128 f4 = _mm_mul_ps(f2, f2);
    const __m128 low = _mm_add_ps(line(c(1.834686397e-7f), 9.999986333e-1f),
                                  _mm_mul_ps(line(c(-5.000521533e-1f), 3.334665048e-1f), f2));
    const __m128 high = _mm_add_ps(line(c(-2.477030179e-1f), 1.963911913e-1f),
                                   _mm_mul_ps(line(c(-1.983585511e-1f), 1.791306785e-1f), f2));
    const __m128 withPower = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(k), c(0.693147182f)), low);
    return _mm_add_ps(withPower, _mm_mul_ps(high, f4));
}

/** e^x as two factors, power x fraction: power = 2^n for the integer n nearest x / ln 2, and
    fraction = 2^f for the rest f (|f| <= 1/2), a polynomial of degree 5. Their product is
    within 4e-7 + 8e-8 |x| of e^x relatively (the second term from the rounding of x / ln 2).
    Valid for x in [-87, 88]; a caller may multiply other values by power while fraction is
    being computed. */
struct ExpFactors
{
    __m128 power, fraction;
};

ZEL_LOG_EXP_LANES ExpFactors expFactors(__m128 x) noexcept
{
    // Adding 1.5 x 2^23 + 127 rounds t to the integer n in the low bits, offset by the
    // exponent bias: shifted up by 23 places they are the float 2^n.
    const __m128 rounder = _mm_set1_ps(12583039.0f);
    const __m128 t = _mm_mul_ps(x, _mm_set1_ps(1.44269502f));
    const __m128 biased = _mm_add_ps(t, rounder);
    const __m128 f = _mm_sub_ps(t, _mm_sub_ps(biased, rounder));

    const auto line = [f](float constant, float slope)
    { return _mm_add_ps(_mm_set1_ps(constant), _mm_mul_ps(_mm_set1_ps(slope), f)); };

    const __m128 f2 = _mm_mul_ps(f, f);
    const __m128 f4 = _mm_mul_ps(f2, f2);
    const __m128 low = _mm_add_ps(line(1.000000072f, 6.931469671e-1f),
                                  _mm_mul_ps(line(2.402211972e-1f, 5.550713274e-2f), f2));
    const __m128 fraction = _mm_add_ps(low, _mm_mul_ps(line(9.675541334e-3f, 1.327647198e-3f), f4));
    return {_mm_castsi128_ps(_mm_slli_epi32(_mm_castps_si128(biased), 23)), fraction};
}

#undef ZEL_LOG_EXP_LANES
} // namespace logExpLanes
