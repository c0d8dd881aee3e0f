#include "dsp/fft/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>

namespace
{
/** FFTW's planner is not thread-safe: every plan is made and destroyed under this lock. */
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

fftwf_complex* asComplex(AlignedFloatArray& floats) noexcept
{
    return reinterpret_cast<fftwf_complex*>(floats.data());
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
    staged.init(n);

    {
        const std::lock_guard<std::mutex> guard(plannerLock());
        forwardPlan = fftwf_plan_dft_r2c_1d(n, work.data(), asComplex(spectrum), FFTW_ESTIMATE);
        inversePlan = fftwf_plan_dft_c2r_1d(n, asComplex(spectrum), work.data(), FFTW_ESTIMATE);
    }

    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        destroyPlans();
        return false;
    }

    size = n;
    scale = 1.0f / (float)n;
    scaleStaged = 2.0f / (float)n;
    return true;
}

void RealFft::destroyPlans() noexcept
{
    const std::lock_guard<std::mutex> guard(plannerLock());

    if (forwardPlan != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan));
    if (inversePlan != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan));

    forwardPlan = inversePlan = nullptr;
}

// FFTW's bin k is X[k] = sum x e^(-2 pi i jk/n); the packed layout stores conj X[k].
void RealFft::forward(float* data) noexcept
{
    float* input = data;
    if (fftwf_alignment_of(data) != fftwf_alignment_of(work.data()))
    {
        std::copy(data, data + size, work.data());
        input = work.data();
    }
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forwardPlan), input, asComplex(spectrum));

    const float* bins = spectrum.data();
    const int half = size / 2;
    data[0] = bins[0];
    data[1] = bins[2 * half];
    for (int i = 2; i < size; i += 2)
    {
        data[i] = bins[i];
        data[i + 1] = -bins[i + 1];
    }
}

void RealFft::inverse(float* data) noexcept
{
    float* bins = spectrum.data();
    const int half = size / 2;
    bins[0] = data[0] * scale;
    bins[1] = 0.0f;
    bins[2 * half] = data[1] * scale;
    bins[2 * half + 1] = 0.0f;
    for (int i = 2; i < size; i += 2)
    {
        bins[i] = data[i] * scale;
        bins[i + 1] = -data[i + 1] * scale;
    }

    const bool sameAlignment = fftwf_alignment_of(data) == fftwf_alignment_of(work.data());
    float* output = sameAlignment ? data : work.data();
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inversePlan), asComplex(spectrum), output);

    if (!sameAlignment)
        std::copy(work.data(), work.data() + size, data);
}

int RealFft::stagedTransform(int direction, float* data, int stage) noexcept
{
    return direction >= 0 ? staged.forwardStage(data, stage) : staged.inverseStage(data, stage);
}
