/*
 * Offers one packed-spectrum interface over three routes that init() picks by size and processor:
 * ComplexFft32, a half-size complex FFTW plan or a real-input FFTW plan. The first two convert
 * their bins through SpectrumSplit, the third repacks them here. On every route the bins sit in
 * spectrum between the two sides, so a caller's array can be both input and output. Staged
 * transforms go to StagedFftPasses and touch neither work nor spectrum.
 */
#include "dsp/fft/RealFft.h"

#include "dsp/fft/FftwPlanner.h"

#include <fftw3.h>

#include <algorithm>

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
    // Vectors start at float 2, so lane 0 meets index 2 and factors must repeat every two floats.
    // For n = 8 the loop covers floats 2 to 5 and the last bin, 6 and 7, is done singly; for n = 4
    // the loop does not run.
    for (int i = 2; i + 2 < n; i += 4)
        _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(src + i), factors));
    dst[n - 2] = src[n - 2] * _mm_cvtss_f32(factors);
    dst[n - 1] = src[n - 1] * _mm_cvtss_f32(_mm_shuffle_ps(factors, factors, 1));
}

} // namespace

bool RealFft::isValidSize(int n) noexcept
{
    // A power of two shares no bit with its predecessor: 12 & 11 = 8 fails, 16 & 15 = 0 passes.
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
    // forward() and inverse() test fft32 first, so one kept from an earlier 64-sample init() would
    // take over transforms of another size.
    fft32.reset();
    if (n == 2 * ComplexFft32::numPoints && ComplexFft32::isAvailable())
        fft32 = std::make_unique<ComplexFft32>();
    {
        // The guard's block must end before the failure path below, since destroyPlans() locks the
        // same non-recursive mutex.
        const std::lock_guard<std::mutex> guard(fftwPlannerLock());
        auto* complexWork = asComplex(work);
        if (split)
        {
            forwardPlan = fftwf_plan_dft_1d(n / 2, complexWork, asComplex(spectrum), FFTW_FORWARD,
                                            FFTW_ESTIMATE);
            inversePlan = fftwf_plan_dft_1d(n / 2, asComplex(spectrum), complexWork, FFTW_BACKWARD,
                                            FFTW_ESTIMATE);
        }
        else
        {
            forwardPlan = fftwf_plan_dft_r2c_1d(n, work.data(), asComplex(spectrum), FFTW_ESTIMATE);
            inversePlan = fftwf_plan_dft_c2r_1d(n, asComplex(spectrum), work.data(), FFTW_ESTIMATE);
        }
    }

    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        destroyPlans();
        return false;
    }

    size = n;
    // Only the sample side can vary from call to call; the complex side is the planned spectrum
    // array each time.
    planAlignment = fftwf_alignment_of(work.data());
    scale = 1.0f / (float)n;
    scaleStaged = 2.0f / (float)n;
    if (split)
        spectrumSplit.init(n);
    return true;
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
    if (fft32 != nullptr)
    {
        fft32->run(in, spectrum.data(), 1);
        spectrumSplit.split(spectrum.data(), out);
        return;
    }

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
        spectrumSplit.split(spectrum.data(), out);
        return;
    }

    fftwf_execute_dft_r2c(plan, const_cast<float*>(input), asComplex(spectrum));
    const float* bins = spectrum.data();
    out[0] = bins[0];
    // Bin n/2 starts at float n; its real part fills the slot of DC's imaginary part, which is
    // zero for real input.
    out[1] = bins[size];
    scaleBins(out, bins, size, _mm_setr_ps(1.0f, -1.0f, 1.0f, -1.0f));
}

void RealFft::inverse(float* data) noexcept
{
    if (fft32 != nullptr)
    {
        spectrumSplit.unsplit(data, spectrum.data());
        fft32->run(spectrum.data(), data, -1);
        return;
    }

    const bool sameAlignment = fftwf_alignment_of(data) == planAlignment;
    float* output = sameAlignment ? data : work.data();
    const auto plan = static_cast<fftwf_plan>(inversePlan);

    if (split)
    {
        // unsplit() applies the scaling itself, so scale serves only the other branch.
        spectrumSplit.unsplit(data, spectrum.data());
        fftwf_execute_dft(plan, asComplex(spectrum), asComplex(output));
    }
    else
    {
        float* bins = spectrum.data();
        // FFTW's inverse is unscaled: 1024 samples of 1 give DC 1024, scaled here to 1, which it
        // spreads to every sample.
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

int RealFft::stagedTransform(int direction, float* data, int stage) noexcept
{
    return direction >= 0 ? staged.forwardStage(data, stage) : staged.inverseStage(data, stage);
}
