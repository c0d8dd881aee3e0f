#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/OversampledSlices.h"
#include "dsp/models/compressors/LevelMeterSet.h"

#include <algorithm>
#include <atomic>

/** What the compressor models share around their own processing: the channel counts and host
    rate, the oversampling of their core, the four level meters, the bypass, and the state the
    message thread may read (the latency asked for, the path the meters describe).

    Threads: requestOversampling, reportedLatency and levelDb may be called from any thread;
    everything else belongs to the audio thread, or to prepare while no audio runs.
*/
class CompressorFrame
{
public:
    /** Stores the channel counts (1 or 2 each) and the host rate (clamped to 8 to 768 kHz; a
        rate that is not finite and positive keeps the previous one). */
    void prepare(int numInputs, int numOutputs, float rate) noexcept;

    /** The host rate times the oversampling factor. */
    float processingRate() const noexcept;

    int numChannels() const noexcept { return channels.numInputs; }

    /** True when the mid/side mode is on and there are two channels to form it from. */
    bool runsMidSide(bool modeOn) const noexcept { return modeOn && channels.numInputs == 2; }

    /** Publishes the path the meters describe and the channel count, for levelDb. */
    void publish(bool midSide) noexcept;

    /** The published path: true while the mid/side units run. Any thread. */
    bool describesMidSide() const noexcept
    {
        return publishedMidSide.load(std::memory_order_relaxed);
    }

    /** The factor of an "Oversampling" value: exactly 1 gives 2, exactly 2 gives 4, else 1. */
    static int factorOf(float value) noexcept;

    /** Notes the latency of the oversampling value just set, before the audio thread applies
        it. */
    void requestOversampling(float value) noexcept;

    /** The latency of the oversampling asked for last (0, 3 or 4 samples). */
    int reportedLatency() const noexcept;

    /** A bypassed block: the meters idle, each channel's input comes out delayed by the
        oversampling latency. */
    void bypass(SampleBlock* outputs, const SampleBlock* inputs) noexcept;

    /** Scales the main and sideChainCount side-chain blocks by gain and runs core
        (SampleBlock* outputs, const SampleBlock* inputs, int sideChainCount) over them at the
        processing rate into the main outputs. */
    template <typename Core>
    void process(SampleBlock* outputs, const SampleBlock* inputs, int sideChainCount, float gain,
                 Core&& core) noexcept
    {
        const int numMain = channels.numInputs;
        const int numSide = std::clamp(sideChainCount, 0, 2);
        for (int k = 0; k < numMain + numSide; ++k)
            for (int i = 0; i < SampleBlock::numSamples; ++i)
                scaled[k].data[i] = inputs[k].data[i] * gain;

        slices.process(outputs, scaled, numMain, numSide,
                       [&core, numSide](SampleBlock* out, const SampleBlock* in)
                       { core(out, in, numSide); });
    }

    /** The scaled input of channel c of the last processed block. */
    const SampleBlock& scaledInput(int c) const noexcept { return scaled[c]; }

    /** The detector blocks of a mid/side pair from the side chain: with two blocks their sum
        times 0.5 for the mid and their difference times sideScale for the side, with one
        block that block for both; nothing without side chain. */
    static void formSideChain(SampleBlock& mid, SampleBlock& side, const SampleBlock* sideChain,
                              int sideChainCount, float sideScale) noexcept;

    /** A level reading of the input (first = inputLeft) or output (outputLeft) section as the
        published path gives it; see LevelMeterSet::sectionDb. Any thread. */
    float levelDb(int first, bool side) const noexcept;

    ModelChannels channels;
    LevelMeterSet meters;
    OversampledSlices slices;

private:
    float sampleRate = 44100.0f;
    SampleBlock scaled[OversampledSlices::maxBlocks];
    std::atomic<int> requestedFactor{1};
    std::atomic<bool> publishedMidSide{false};
    std::atomic<bool> publishedStereo{true};
};
