#pragma once

#include "dsp/convolution/FrequencyDelayLine.h"
#include "dsp/core/AlignedFloatArray.h"
#include "dsp/fft/RealFft.h"

#include <vector>

/** One uniformly partitioned overlap-save convolver: a stretch of an impulse response cut
    into P partitions of N samples, with a frequency-domain delay line of the last P input
    spectra.

    It takes base blocks of B samples (32, or 16 at half rate). With N = B each block is
    transformed, multiplied and transformed back at once, without latency. A larger segment
    collects N samples per period and delivers each period's result one period after it is
    complete (2N after its first sample), so it lines up when it starts at response offset 2N;
    its work is spread over the S = N / B blocks of a period by a schedule fixed at
    configuration, and from N = 2048 on even its transforms are staged, so every block costs
    about the same.

    Threading: configure() and loadResponse() allocate and belong to the message thread, before
    the audio thread uses the segment; process() and clearState() are real-time safe.
*/
class ConvolutionSegment
{
public:
    /** From this partition size on, the transforms are staged. */
    static constexpr int firstStagedPartitionSize = 2048;

    ConvolutionSegment() noexcept = default;

    /** Sizes the segment for partitions of partitionSize samples (a power of two, a multiple
        of baseBlock) covering coveredLength samples (rounded up to whole partitions), and
        builds the schedule. Returns false when the sizes are invalid or the work does not fit
        one period. Throws std::bad_alloc when memory runs out. */
    bool configure(int partitionSize, int coveredLength, int baseBlock);

    /** Transforms the partitions of response[0 .. available - 1] into the spectra in use;
        samples beyond available (up to the covered length) count as zeros. */
    void loadResponse(const float* response, int available) noexcept;

    /** B samples in, B samples out (out may not be in): written to out, or added to it when
        accumulate is true. */
    void process(float* out, const float* in, bool accumulate = false) noexcept;

    /** Zeroes the delay line, the sample buffers and the position in the period. */
    void clearState() noexcept;

    int getPartitionSize() const noexcept { return partitionSize; }
    int getNumPartitions() const noexcept { return numPartitions; }

private:
    enum class StepKind
    {
        idle,
        blocks,       // bin blocks offset .. offset + count - 1 of every partition
        forwardStage, // forward stage number count
        inverseStage  // inverse stage number count
    };

    struct Step
    {
        StepKind kind = StepKind::idle;
        int count = 0;
        int offset = 0;
    };

    bool buildStagedSchedule();
    void spreadBlocks(int firstStep, int numBlockSteps);
    void processSingle(float* out, const float* in, bool accumulate) noexcept;
    void runStep(const Step& work) noexcept;
    void storeInput(const float* in, int offset) noexcept;
    float* windowOf(int parity) noexcept;
    void deliver(float* out, const float* block, bool accumulate) const noexcept;

    RealFft fft; // size M = 2N
    int partitionSize = 0, transformSize = 0, numPartitions = 0, baseBlock = 0, numSteps = 0;
    bool stagedTransforms = false;

    // The input of the last two periods as slots [A, B, copy of A], 3N floats: periods of parity
    // 0 fill B, those of parity 1 fill A and its copy, so that a completed period and the one
    // before it lie next to each other, where the forward transform reads them.
    AlignedFloatArray history;
    // M floats each: the spectrum of the period being worked on (spectra[current]), then its
    // result; and the previous period's result, whose second half is being played out.
    AlignedFloatArray spectra[2];
    FrequencyDelayLine line;
    std::vector<Step> schedule; // one entry per step of the period

    int current = 0; // the parity of the period being filled
    int step = 0;

    ConvolutionSegment(const ConvolutionSegment&) = delete;
    ConvolutionSegment& operator=(const ConvolutionSegment&) = delete;
};
