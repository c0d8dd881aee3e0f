/*
 * Adds the product of two packed spectra to an accumulator, using the widest vector loop the
 * processor supports. The vector loops take whole groups of bins and pass the remainder to the
 * scalar loop, which goes on from the same k. Bin 0 goes through the loop like any other bin and
 * is then overwritten with its two separate real products.
 */
#include "dsp/convolution/SpectrumMultiply.h"

#include "dsp/core/CpuFeatures.h"

#include <immintrin.h>

namespace
{
using BinsFunction = void (*)(float*, const float*, const float*, int, int) noexcept;

void accumulateBinsScalar(float* acc, const float* x, const float* h, int k, int end) noexcept
{
    for (; k < end; ++k)
    {
        // x = 1 + 2i and h = 3 + 4i add 3 - 8 = -5 to the real part and 6 + 4 = 10 to the
        // imaginary part.
        const float xr = x[2 * k], xi = x[2 * k + 1];
        const float hr = h[2 * k], hi = h[2 * k + 1];
        acc[2 * k] += xr * hr - xi * hi;
        acc[2 * k + 1] += xi * hr + xr * hi;
    }
}

// Two bins per vector: (re0, im0, re1, im1).
void accumulateBinsSse(float* acc, const float* x, const float* h, int k, int end) noexcept
{
    // Negates the xi hi terms in the real lanes, as this path has only a plain add.
    const auto signs = _mm_setr_ps(-1.0f, 1.0f, -1.0f, 1.0f);
    for (; k + 2 <= end; k += 2)
    {
        const auto xv = _mm_loadu_ps(x + 2 * k);
        const auto hv = _mm_loadu_ps(h + 2 * k);
        const auto hRe = _mm_shuffle_ps(hv, hv, _MM_SHUFFLE(2, 2, 0, 0));
        const auto hIm = _mm_shuffle_ps(hv, hv, _MM_SHUFFLE(3, 3, 1, 1));
        const auto xSwapped = _mm_shuffle_ps(xv, xv, _MM_SHUFFLE(2, 3, 0, 1));
        const auto product =
            _mm_add_ps(_mm_mul_ps(xv, hRe), _mm_mul_ps(_mm_mul_ps(xSwapped, hIm), signs));
        _mm_storeu_ps(acc + 2 * k, _mm_add_ps(_mm_loadu_ps(acc + 2 * k), product));
    }
    accumulateBinsScalar(acc, x, h, k, end);
}

// Four bins per vector; fmaddsub gives re = xr hr - xi hi and im = xi hr + xr hi in one step.
// The upper halves are cleared before any SSE code runs again, which would otherwise slow down.
__attribute__((target("avx2,fma"))) void accumulateBinsAvx2(float* acc, const float* x,
                                                            const float* h, int k, int end) noexcept
{
    // With 7 bins, one vector takes four and the scalar loop the last three.
    for (; k + 4 <= end; k += 4)
    {
        const auto xv = _mm256_loadu_ps(x + 2 * k);
        const auto hv = _mm256_loadu_ps(h + 2 * k);
        const auto xSwapped = _mm256_permute_ps(xv, _MM_SHUFFLE(2, 3, 0, 1));
        const auto product = _mm256_fmaddsub_ps(xv, _mm256_moveldup_ps(hv),
                                                _mm256_mul_ps(xSwapped, _mm256_movehdup_ps(hv)));
        _mm256_storeu_ps(acc + 2 * k, _mm256_add_ps(_mm256_loadu_ps(acc + 2 * k), product));
    }
    _mm256_zeroupper();
    accumulateBinsScalar(acc, x, h, k, end);
}

} // namespace

void multiplyAccumulateBins(float* acc, const float* x, const float* h, int firstBin,
                            int numBins) noexcept
{
    // Computed before the loop, which overwrites acc[0] and acc[1] when firstBin is 0. Floats 0
    // and 1 of all three arrays are read whatever firstBin is.
    const float dc = acc[0] + x[0] * h[0];
    const float nyquist = acc[1] + x[1] * h[1];

    // Chosen once, on the first call, and kept for later ones.
    static const BinsFunction accumulateBins =
        cpufeatures::hasAvx2AndFma() ? accumulateBinsAvx2 : accumulateBinsSse;
    accumulateBins(acc, x, h, firstBin, firstBin + numBins);

    // With acc zero, x = (2, 3) and h = (5, 7), the loop leaves (-11, 29) in bin 0; the right
    // values are 10 and 21.
    if (firstBin == 0)
    {
        acc[0] = dc;
        acc[1] = nyquist;
    }
}
