#pragma once

#include "dsp/core/AlignedFloatArray.h"

#include <vector>

/** The staged real FFT: the transform of RealFft cut into a fixed number of stages, so that a
    large transform can be spread over several audio blocks.

    The n real samples are read as n/2 complex values; stage 0 reorders them by bit reversal
    and runs the first radix-4 pass, each further stage one radix-4 pass, and the last stage
    a radix-4 or radix-2 pass followed by the split into the real spectrum (forward). The
    inverse runs the same passes after undoing the split, and conjugates at the end; it
    returns n/2 times the signal, so the caller scales the spectrum by 2/n first.

    Spectra use RealFft's packed layout. Sizes up to 8 run in one stage.

    init() allocates (message thread); the stages are real-time safe.
*/
class StagedFftPasses
{
public:
    /** Builds the tables for n real samples (a power of two, at least 4). */
    void init(int n);

    /** The number of stages of a transform of n samples (a power of two, at least 4). */
    static int numStagesForSize(int n) noexcept;

    int getNumStages() const noexcept { return (int)passes.size(); }

    /** Runs forward stage number stage on data in place; returns 1 when the packed spectrum is
        complete (after the last stage), else 0. */
    int forwardStage(float* data, int stage) const noexcept;

    /** Runs inverse stage number stage on data in place; returns 1 when the samples (times
        n/2) are complete, else 0. */
    int inverseStage(float* data, int stage) const noexcept;

private:
    struct Pass
    {
        int radix;         // 2 or 4
        int span;          // complex values per sub-transform it combines
        int twiddleOffset; // where its twiddles start in the table, in complex values
    };

    void runPass(float* data, const Pass& pass) const noexcept;
    void bitReverse(float* data) const noexcept;
    void splitSpectrum(float* data) const noexcept;
    void unsplitConjugated(float* data) const noexcept;
    static void conjugate(float* data, int numComplex) noexcept;

    int size = 0;       // real samples n
    int numComplex = 0; // n / 2
    std::vector<Pass> passes;
    std::vector<int> swapPairs;     // complex indexes exchanged by the bit reversal, in pairs
    AlignedFloatArray twiddles;     // e^(2 pi i j / (n/2)), j < n/2, interleaved
    AlignedFloatArray splitFactors; // e^(2 pi i k / n), k <= n/4, interleaved
};
