#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The library's circular delay line of float samples, written and read in 32-sample blocks.

    The ring's length is a power of two, so every position is reduced with a mask. Besides plain
    block reads at integer delays it offers reads at a fractional delay that glides linearly from
    the previous delay to a new one across a block (linear or 4-point cubic interpolation; delay
    in unsigned fixed point with 13 fraction bits, value = samples x 8192), and a feedback comb
    that runs sample by sample with its own gliding delay (signed 32 bits, 12 fraction bits, so
    at most 524287 samples).

    Threading: construction, setLength() and destruction allocate and belong to the message
    thread (the owner's constructor or prepare); clear(), the writers and the readers are
    real-time safe and run on the audio thread.

    Delays are not checked: owners keep them at most length - 32 samples for the plain reads,
    a whole part of at most length - 33 for the linear readers, length - 37 for the cubic
    reader and length - 1 for the comb; beyond that a read wraps into newer data. The owner
    keeps each reader's fixed-point delay and passes back what the previous call returned.
*/
class DelayItem
{
public:
    /** Fraction bits of the block readers' delays and of the comb's delay. */
    static constexpr int readerFractionBits = 13;
    static constexpr int combFractionBits = 12;

    /** A block reader's delay in fixed point, samples x 8192. 64 bits wide so that the long
        delays of lines sized for high sample rates (more than 524287 samples) fit. */
    using ReaderDelay = uint64_t;

    /** Allocates a ring of requestedLength rounded up to a power of two (and a second ring of
        the same length when asked for). The rings are not cleared: call clear() before use.
        When an allocation fails its pointer is null and the line cannot be used. */
    DelayItem(int requestedLength, bool withSecondBuffer);

    /** Frees both rings. */
    virtual ~DelayItem();

    /** Resizes the line for a new requested length, so that owners can size it from the
        sample rate they are prepared with. When the rounded length changes, the rings are
        reallocated (keeping the choice of a second ring) and the positions rewound as at
        construction, with ready back at 0: call clear() before use. The comb's feedback and
        delay and the owner fields are kept. Message thread only. */
    void setLength(int requestedLength);

    /** Zeroes both rings and the owner value, rewinds writeIndex and blockPosition, and sets
        ready to 1. */
    void clear() noexcept;

    /** Writes 32 samples (any alignment) and advances writeIndex and blockPosition. */
    void writeBlock(const float* src) noexcept;

    /** Copies the 32 samples written delay samples before the last written block (delay 0 is
        that block itself). */
    void readBlock(float* out, int delay) const noexcept;

    /** Adds the 32 samples that readBlock() would give, times gain, to out. */
    void readBlockAddScaled(float* out, int delay, float gain) const noexcept;

    /** Reads 32 samples at a delay gliding from oldDelay (19.13 fixed point) towards
        newDelaySamples, with linear interpolation, times gain; returns the fixed-point delay
        reached, to be passed back as oldDelay next time. */
    ReaderDelay readBlockLinear(float* out, ReaderDelay oldDelay, float newDelaySamples,
                                float gain) const noexcept;

    /** As readBlockLinear(), adding into out. */
    ReaderDelay readBlockLinearAdd(float* out, ReaderDelay oldDelay, float newDelaySamples,
                                   float gain) const noexcept;

    /** As readBlockLinear() with 4-point (Catmull-Rom) interpolation; the delay read is 3
        samples longer than the fixed-point delay, so that the newer neighbour is already
        written. */
    ReaderDelay readBlockCubic(float* out, ReaderDelay oldDelay, float newDelaySamples,
                               float gain) const noexcept;

    /** readBlockCubic() of two lines written in step (the same length and write position) with
        one glide of the delay and one computation of its positions: the same results as a
        call on each. */
    static ReaderDelay readTwoBlocksCubic(const DelayItem& first, float* firstOut,
                                          const DelayItem& second, float* secondOut,
                                          ReaderDelay oldDelay, float newDelaySamples,
                                          float gain) noexcept;

    /** Where a tap of readBlockCubicTaps() puts the 32 samples it reads. sum and scaledSum are
        blocks or null; each takes the samples (scaledSum times scale), added to what it holds
        where its add flag is set and written over it otherwise. */
    struct CubicMix
    {
        float* sum = nullptr;
        bool addToSum = false;
        float* scaledSum = nullptr;
        float scale = 1.0f;
        bool addToScaledSum = false;
    };

    /** One tap of readBlockCubicTaps(): the delay that readBlockCubic() takes as oldDelay
        (updated in place to what it returns), the delay to glide to, the gain and the blocks
        the samples go to. */
    struct CubicTap
    {
        ReaderDelay* delay;
        float newDelaySamples;
        float gain;
        CubicMix mix;
    };

    /** Reads the taps of one block in order, each as readBlockCubic() reads it, mixing each
        into its blocks: several taps sum without a block of their own, in one pass of the
        eight-lane reader. */
    void readBlockCubicTaps(const CubicTap* taps, int numTaps) const noexcept;

    /** Runs the feedback comb over 32 samples: out is the ring read delaySamples behind (the
        delay gliding from combDelay), and the ring takes out x feedback + in. Reads before it
        writes; does not advance blockPosition. out may be in. */
    void processCombBlock(float* out, const float* in, float delaySamples) noexcept;

    int ready = 0;             ///< 1 once clear() has run
    float* buffer = nullptr;   ///< the ring, 16-byte aligned
    float* buffer2 = nullptr;  ///< the optional second ring, for the owner's own use
    float ownerValue = 0.0f;   ///< for the owner; clear() sets it to 0
    int ownerIndex = -1;       ///< for the owner
    bool ownerFlag = false;    ///< for the owner
    int length = 1;            ///< a power of two
    int mask = 0;              ///< length - 1
    int initialWriteIndex = 0; ///< length / 2
    int writeIndex = 0;        ///< where the next sample goes
    int blockPosition = 0;     ///< advanced by 32 (modulo length) per written block
    float feedback = 0.5f;     ///< the comb's feedback gain
    int32_t combDelay = 0;     ///< the comb's current delay, samples x 4096

private:
    /** Whether the cubic reader runs in eight lanes; asked of the processor at construction,
        not on the audio thread. */
    bool cubicReaderUsesAvx2 = false;

    void allocate(int requestedLength, bool withSecondBuffer);
    void release() noexcept;

    /** Sample i of a linear read whole + t samples behind sample i of the last block. */
    float linearTap(int i, int whole, float t) const noexcept;

    /** The per-sample step of a reader's delay gliding from oldDelay to newDelaySamples. */
    static int64_t glideStep(ReaderDelay oldDelay, float newDelaySamples) noexcept;

    /** The cubic read of 32 samples whose taps do not cross the ring's end. Sample i's delay
        is delay + i x step in fixed point, relative to a whole number of samples, and its
        oldest tap is at tapOrigin + i - the whole part of that relative delay; sameWholePart
        when that whole part is 0 throughout. */
    template <bool sameWholePart>
    void readCubicContiguous(const CubicMix& mix, int32_t delay, int32_t step, int tapOrigin,
                             float gain) const noexcept;

    /** Asks the cache for the 32 ring samples from firstSample on (wrapped into the ring): the
        parts of a long ring that the next block reads or writes have left the cache since
        they were last used. */
    void prefetchBlock(int64_t firstSample) const noexcept;

    template <typename Reader>
    static ReaderDelay glide(ReaderDelay oldDelay, float newDelaySamples, Reader&& reader) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DelayItem)
};
