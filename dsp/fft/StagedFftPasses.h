#pragma once

#include "dsp/core/AlignedFloatArray.h"

#include <vector>

/** The staged real FFT: the transform of RealFft cut into a fixed number of stages, so that a
    large transform can be spread over several audio blocks.

    The n real samples are read as C = n/2 complex values, transformed as a C1 x C2 matrix
    (C2 the power of two nearest below the square root): FFTs of its C2 columns, a twiddle
    factor per element, then FFTs of its C1 rows into natural order, and the split into the
    real spectrum (forward). The column FFTs fill the first half of the stages and the row FFTs
    the rest, in nearly equal chunks. The inverse undoes the split first and conjugates at the
    end; it returns n/2 times the signal, so the caller scales the spectrum by 2/n first.

    Between the first and the last stage of a transform its values live in the object's work
    buffers: data is read by stage 0 and written by the last stage, so the stages of one
    transform run in order before another transform starts.

    Spectra use RealFft's packed layout. Sizes up to 8 run in one stage.

    init() plans and allocates (message thread; planning is serialised process-wide); the
    stages are real-time safe.
*/
class StagedFftPasses
{
public:
    StagedFftPasses() noexcept = default;
    ~StagedFftPasses();

    /** Builds the tables and plans for n real samples (a power of two, at least 4). Returns
        false when a plan cannot be made. Throws std::bad_alloc when memory runs out. */
    bool init(int n);

    /** The number of stages of a transform of n samples (a power of two, at least 4). */
    static int numStagesForSize(int n) noexcept;

    int getNumStages() const noexcept { return (int)stages.size(); }

    /** Runs forward stage number stage; returns 1 when the packed spectrum is complete in data
        (after the last stage), else 0. */
    int forwardStage(float* data, int stage) noexcept;

    /** Runs inverse stage number stage; returns 1 when the samples (times n/2) are complete in
        data, else 0. */
    int inverseStage(float* data, int stage) noexcept;

private:
    struct Stage
    {
        void* columnPlan = nullptr; // column FFTs of this stage, in place in columns
        void* rowPlan = nullptr;    // row FFTs from columns into rows
        int firstRow = 0, numRows = 0;
    };

    void runStage(const Stage& work) noexcept;
    void destroyPlans() noexcept;
    void splitSpectrum(float* data) const noexcept;
    void unsplitConjugated(const float* data) noexcept;
    void fillColumns(const float* values) noexcept;

    int numComplex = 0; // C = n / 2
    // Rows of the matrix lie this many complex values further apart than their length, so that
    // a column's values do not all fall into the same few cache sets.
    static constexpr int rowPadding = 8;

    int numColumns = 0; // C2
    int numRows = 0;    // C1
    int rowStride = 0;  // complex values from one row of columns to the next
    std::vector<Stage> stages;
    AlignedFloatArray columns;      // the C1 x C2 matrix, rows rowStride apart, interleaved
    AlignedFloatArray rows;         // the transform in natural order
    AlignedFloatArray twiddles;     // e^(2 pi i r c / C) for row r and column c, row by row
    AlignedFloatArray splitFactors; // e^(2 pi i k / n), k <= n/4, interleaved

    StagedFftPasses(const StagedFftPasses&) = delete;
    StagedFftPasses& operator=(const StagedFftPasses&) = delete;
};
