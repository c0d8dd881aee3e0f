#include "dsp/fft/RealFft.h"

#include "dsp/fft/FftwPlanner.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

namespace
{
fftwf_complex* asComplex(AlignedFloatArray& floats) noexcept
{
    return reinterpret_cast<fftwf_complex*>(floats.data());
}

/** For the plans' new-array execution, which reads but does not write an input. */
fftwf_complex* asComplex(const float* floats) noexcept
{
    return reinterpret_cast<fftwf_complex*>(const_cast<float*>(floats));
}

/** dst[i] = src[i] x factors[i % 4] for i in 2 .. n - 1 (n a multiple of 4): the bins from 1
    on, two per vector. */
void scaleBins(float* dst, const float* src, int n, __m128 factors) noexcept
{
    for (int i = 2; i + 2 < n; i += 4)
        _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(src + i), factors));
    dst[n - 2] = src[n - 2] * _mm_cvtss_f32(factors);
    dst[n - 1] = src[n - 1] * _mm_cvtss_f32(_mm_shuffle_ps(factors, factors, 1));
}

/** Complex factor k of two rows for multiplyPair(): re holds (Re c, Re c), im (-Im c, Im c). */
void setFactor(float* re, float* im, int k, double real, double imag) noexcept
{
    re[2 * k] = re[2 * k + 1] = (float)real;
    im[2 * k] = (float)-imag;
    im[2 * k + 1] = (float)imag;
}

/** Two interleaved complex values times the two factors at re and im (see setFactor()). */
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
} // namespace

bool RealFft::isValidSize(int n) noexcept
{
    return n >= minSize && n <= maxSize && (n & (n - 1)) == 0;
}

int RealFft::numStagesForSize(int n) noexcept
{
    return StagedFftPasses::numStagesForSize(n);
}

RealFft::RealFft() noexcept = default;

RealFft::~RealFft()
{
    destroyPlans();
}

bool RealFft::init(int n)
{
    destroyPlans();
    size = 0;

    if (!isValidSize(n))
        return false;

    work.allocate((size_t)n);
    spectrum.allocate((size_t)n + 2);
    if (!staged.init(n))
        return false;

    split = n <= largestSplitSize;
    {
        const std::lock_guard<std::mutex> guard(fftwPlannerLock());
        auto* complexWork = asComplex(work);
        if (split)
        {
            forwardPlan = fftwf_plan_dft_1d(n / 2, complexWork, asComplex(spectrum), FFTW_FORWARD,
                                            FFTW_ESTIMATE);
            inversePlan = fftwf_plan_dft_1d(n / 2, asComplex(spectrum), complexWork,
                                            FFTW_BACKWARD, FFTW_ESTIMATE);
        }
        else
        {
            forwardPlan =
                fftwf_plan_dft_r2c_1d(n, work.data(), asComplex(spectrum), FFTW_ESTIMATE);
            inversePlan =
                fftwf_plan_dft_c2r_1d(n, asComplex(spectrum), work.data(), FFTW_ESTIMATE);
        }
    }

    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        destroyPlans();
        return false;
    }

    size = n;
    planAlignment = fftwf_alignment_of(work.data());
    scale = 1.0f / (float)n;
    scaleStaged = 2.0f / (float)n;
    if (split)
        makeSplitFactors();
    return true;
}

void RealFft::makeSplitFactors()
{
    forwardFactors.allocate(2 * (size_t)size);
    inverseFactors.allocate(2 * (size_t)size);
    for (int k = 0; k < size / 2; ++k)
    {
        const double angle = 2.0 * M_PI * k / size, c = std::cos(angle), s = std::sin(angle);
        setFactor(forwardFactors.data(), forwardFactors.data() + size, k, -0.5 * s, -0.5 * c);
        setFactor(inverseFactors.data(), inverseFactors.data() + size, k, -s / size, c / size);
    }
}

void RealFft::destroyPlans() noexcept
{
    const std::lock_guard<std::mutex> guard(fftwPlannerLock());

    if (forwardPlan != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan));
    if (inversePlan != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan));

    forwardPlan = inversePlan = nullptr;
}

// FFTW's bin k is X[k] = sum x e^(-2 pi i jk/n); the packed layout stores conj X[k]. The plans
// run on data of their alignment, other data goes through work.
void RealFft::forward(const float* in, float* out) noexcept
{
    const float* input = in;
    if (fftwf_alignment_of(const_cast<float*>(in)) != planAlignment)
    {
        std::copy(in, in + size, work.data());
        input = work.data();
    }

    const auto plan = static_cast<fftwf_plan>(forwardPlan);
    if (split)
    {
        fftwf_execute_dft(plan, asComplex(input), asComplex(spectrum));
        splitSpectrum(out);
        return;
    }

    fftwf_execute_dft_r2c(plan, const_cast<float*>(input), asComplex(spectrum));
    const float* bins = spectrum.data();
    out[0] = bins[0];
    out[1] = bins[size];
    scaleBins(out, bins, size, _mm_setr_ps(1.0f, -1.0f, 1.0f, -1.0f));
}

void RealFft::inverse(float* data) noexcept
{
    const bool sameAlignment = fftwf_alignment_of(data) == planAlignment;
    float* output = sameAlignment ? data : work.data();
    const auto plan = static_cast<fftwf_plan>(inversePlan);

    if (split)
    {
        unsplitSpectrum(data);
        fftwf_execute_dft(plan, asComplex(spectrum), asComplex(output));
    }
    else
    {
        float* bins = spectrum.data();
        bins[0] = data[0] * scale;
        bins[1] = 0.0f;
        bins[size] = data[1] * scale;
        bins[size + 1] = 0.0f;
        scaleBins(bins, data, size, _mm_setr_ps(scale, -scale, scale, -scale));
        fftwf_execute_dft_c2r(plan, asComplex(spectrum), output);
    }

    if (!sameAlignment)
        std::copy(work.data(), work.data() + size, data);
}

// The input read as n/2 complex values z = x[2j] + i x[2j + 1] has the spectrum Z = E + i O, E and
// O those of the even and odd samples: E = (Z[k] + conj Z[n/2 - k]) / 2, O = (Z[k] -
// conj Z[n/2 - k]) / 2i, and X[k] = E + w^k O for k < n/2, stored conjugated.
void RealFft::splitSpectrum(float* out) noexcept
{
    // Z[n/2] = Z[0], the mirror of bin 0; the formula gives the DC value in out[0], and the
    // Nyquist value E[0] - O[0] goes into out[1].
    float* z = spectrum.data();
    z[size] = z[0];
    z[size + 1] = z[1];

    const int h = size / 2;
    const float* re = forwardFactors.data();
    const float* im = re + size;
    const __m128 half = _mm_set1_ps(0.5f);
    for (int k = 0; k < h; k += 2)
    {
        const __m128 zk = _mm_load_ps(z + 2 * k);
        const __m128 zm = conjugatePair(loadMirroredPair(z, h, k));
        const __m128 even = _mm_mul_ps(half, _mm_add_ps(zk, zm));
        const __m128 x =
            _mm_add_ps(even, multiplyPair(_mm_sub_ps(zk, zm), re + 2 * k, im + 2 * k));
        _mm_storeu_ps(out + 2 * k, conjugatePair(x));
    }
    out[1] = z[0] - z[1];
}

// The inverse of splitSpectrum() into spectrum: with X[k] the conjugated packed bins,
// E = (X[k] + conj X[n/2 - k]) / 2 and O = (X[k] - conj X[n/2 - k]) conj(w^k) / 2; the complex
// inverse of E + i O, scaled by 2/n, gives the samples in pairs.
void RealFft::unsplitSpectrum(const float* data) noexcept
{
    float* z = spectrum.data();
    const float* re = inverseFactors.data();
    const float* im = re + size;
    const __m128 s = _mm_set1_ps(scale);
    const auto unsplitPair = [&](int k, __m128 yk, __m128 ym)
    {
        const __m128 xk = conjugatePair(yk);
        const __m128 sum = _mm_add_ps(xk, ym), difference = _mm_sub_ps(xk, ym);
        _mm_store_ps(z + 2 * k, _mm_add_ps(_mm_mul_ps(s, sum),
                                           multiplyPair(difference, re + 2 * k, im + 2 * k)));
    };

    // Bins 0 and 1 with their mirrors n/2 and n/2 - 1: the packed DC and Nyquist values are real.
    const int h = size / 2;
    unsplitPair(0, _mm_setr_ps(data[0], 0.0f, data[2], data[3]),
                _mm_setr_ps(data[1], 0.0f, data[size - 2], data[size - 1]));
    for (int k = 2; k < h; k += 2)
        unsplitPair(k, _mm_loadu_ps(data + 2 * k), loadMirroredPair(data, h, k));
}

int RealFft::stagedTransform(int direction, float* data, int stage) noexcept
{
    return direction >= 0 ? staged.forwardStage(data, stage) : staged.inverseStage(data, stage);
}
