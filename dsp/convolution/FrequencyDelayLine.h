#pragma once

#include "dsp/core/AlignedFloatArray.h"

/** The partition spectra of a uniformly partitioned convolution and the input spectra of the
    last P periods, summed bin by bin: out = sum over j of input(t - j) x partition j, so that
    each output bin is written once and each stored line is read once per period.

    Spectra come in and go out in RealFft's packed layout. Inside they are stored in blocks of
    eight bins; a block holds, for every partition (or past input) in turn, the eight real
    parts and then the eight imaginary parts (one 64-byte line), in the bin order
    0, 1, 4, 5, 2, 3, 6, 7 that vector loads from the packed layout give without crossing
    lanes. Bin 0 (the real DC and Nyquist values) is multiplied as two real values.

    The lines that the next call will use are prefetched while a call runs. A line of at least
    streamedBytes is read once a period, too seldom to stay in the shared caches beside the rest
    of the work, so its lines are prefetched as non-temporal: they do not push out the data that
    does stay.

    Threading: configure() allocates and picks the instruction set (message thread);
    setPartition() belongs to the message thread before the audio thread uses the line;
    advance(), multiplyBlocks() and clearHistory() are real-time safe.
*/
class FrequencyDelayLine
{
public:
    static constexpr int binsPerBlock = 8;

    /** About a core's share of a last-level cache. */
    static constexpr size_t streamedBytes = size_t{4} << 20;

    enum class Instructions
    {
        fastest, // AVX2 and FMA when the processor has them, else SSE
        sse
    };

    FrequencyDelayLine() noexcept = default;

    /** Sizes the line for spectra of numBins complex bins (a multiple of binsPerBlock; the
        packed spectrum holds 2 numBins floats) and numPartitions partitions, all zero.
        Returns false for sizes it cannot hold. Throws std::bad_alloc when memory runs out. */
    bool configure(int numBins, int numPartitions,
                   Instructions instructions = Instructions::fastest);

    /** Stores partition index's packed spectrum. */
    void setPartition(int partition, const float* packedSpectrum) noexcept;

    /** Makes room for the next input spectrum; the oldest one is dropped. Call once per period,
        before that period's multiplyBlocks(). */
    void advance() noexcept;

    /** For the bins of blocks firstBlock .. firstBlock + numBlocks - 1: stores those of in as
        the newest input spectrum and writes the sum over the partitions into out. out may be
        in; both are packed spectra (any alignment). */
    void multiplyBlocks(float* out, const float* in, int firstBlock, int numBlocks) noexcept;

    /** Zeroes the past input spectra. */
    void clearHistory() noexcept;

    int getNumBlocks() const noexcept { return numBlocks; }

    /** The view that the multiply routines work on. */
    struct Lines
    {
        const float* partitions;
        float* inputs;
        int numPartitions;
        int newest; // the line of the newest input in each block
        int numBlocks;
        int prefetchBlocks; // the lines this many blocks on are loaded into the cache meanwhile
    };

    using BlocksFunction = void (*)(const Lines&, float*, const float*, int, int) noexcept;

private:
    AlignedFloatArray partitions; // numBlocks x numPartitions lines
    AlignedFloatArray inputs;     // numBlocks x numPartitions lines, a ring per block
    int numBlocks = 0;
    int numPartitions = 0;
    int newest = 0;
    BlocksFunction multiply = nullptr;

    FrequencyDelayLine(const FrequencyDelayLine&) = delete;
    FrequencyDelayLine& operator=(const FrequencyDelayLine&) = delete;
};
