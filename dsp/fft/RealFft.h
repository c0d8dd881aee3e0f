#pragma once

#include "dsp/core/AlignedFloatArray.h"
#include "dsp/fft/ComplexFft32.h"
#include "dsp/fft/SpectrumSplit.h"
#include "dsp/fft/StagedFftPasses.h"

#include <memory>

/** The library's real-input FFT of one power-of-two size n.

    Every spectrum is packed in n floats: a[0] = DC, a[1] = the Nyquist bin (both real), and
    for 0 < k < n/2 a[2k] = sum of x[j] cos(2 pi jk/n), a[2k+1] = sum of x[j] sin(2 pi jk/n)
    (the complex conjugate of the usual DFT bin). The forward transform applies no scale; the
    immediate inverse scales by 1/n, so inverse(forward(x)) = x. The staged transform gives the
    same spectrum in getNumStages() steps; its inverse returns n/2 times the signal, so the
    caller multiplies the spectrum by getStagedScale() (2/n) before the first inverse stage.

    The immediate transforms run on single-precision FFTW plans made by init(): up to
    largestSplitSize points a complex transform of n/2 points with a pass that splits its
    spectrum into the real input's, which FFTW's real-input plans are far slower than at these
    sizes; above it a real-input plan. At 64 points, on processors with AVX2, the
    complex transform is ComplexFft32, a few times faster than FFTW's estimated plan.

    Threading: init() and the destructor plan, allocate and free (message thread; planning is
    serialised process-wide). forward(), inverse() and the stages, only after a successful
    init(), are real-time safe; forward() and inverse() share a work buffer, so one object
    serves one thread at a time.
*/
class RealFft
{
public:
    static constexpr int minSize = 4;
    static constexpr int maxSize = 1 << 20;
    static constexpr int largestSplitSize = 512;

    /** True for powers of two from minSize to maxSize. */
    static bool isValidSize(int n) noexcept;

    /** The number of stages of a staged transform of a valid size n: 1 up to n = 8, then one
        more per further factor of 4, rounded up (5 for 2048, 6 for 4096 and 8192, ...). */
    static int numStagesForSize(int n) noexcept;

    RealFft() noexcept;
    ~RealFft();

    /** Prepares transforms of n samples. Returns false, and leaves the object unusable, when
        n is not a valid size. Throws std::bad_alloc when memory runs out. */
    bool init(int n);

    /** The size given to init() (0 before). */
    int getSize() const noexcept { return size; }

    /** 2/n: the spectrum scale that the staged inverse needs. */
    float getStagedScale() const noexcept { return scaleStaged; }

    /** In place, n real samples to the packed spectrum. Any alignment. */
    void forward(float* data) noexcept { forward(data, data); }

    /** n real samples of in to the packed spectrum in out (out may be in). Any alignment. */
    void forward(const float* in, float* out) noexcept;

    /** In place, a packed spectrum to n real samples, scaled by 1/n. Any alignment. */
    void inverse(float* data) noexcept;

    int getNumStages() const noexcept { return staged.getNumStages(); }

    /** One stage (0 .. getNumStages() - 1, in order) of the staged transform on data: stage 0
        reads it, the last stage writes the result into it (the stages may be given different
        arrays), and in between the transform lives in the object, so one staged transform runs at a
       time; direction 1 forward, -1 inverse. Returns 1 after the last stage, else 0. */
    int stagedTransform(int direction, float* data, int stage) noexcept;

private:
    void destroyPlans() noexcept;

    int size = 0;
    int planAlignment = 0; // the plans run on data of this alignment, else through work
    float scale = 0.0f;
    float scaleStaged = 0.0f;
    bool split = false;                  // through the complex transform of n/2 points
    AlignedFloatArray work;              // n floats: the real side of the plans
    AlignedFloatArray spectrum;          // n + 2 floats: the complex side, n/2 + 1 bins
    SpectrumSplit spectrumSplit;         // for the split transforms
    std::unique_ptr<ComplexFft32> fft32; // in place of the plans, where it runs
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
    StagedFftPasses staged;

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;
};
