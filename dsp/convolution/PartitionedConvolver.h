#pragma once

#include "dsp/convolution/ConvolutionSegmentSet.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/filters/HalfbandDecimator.h"

#include <juce_core/juce_core.h>

/** Zero-latency convolution of one channel with a long impulse response, in 32-sample blocks
    at a nearly constant cost per block.

    The response is cut into 1 to 4 segments of growing partition size (planned by its
    length). Above 48 kHz the convolver runs at half the engine rate, between a half-band
    decimator and a 4-tap interpolator, on 16-sample base blocks. A response recorded at a rate
    more than 1 Hz from the working rate is resampled when it is loaded.

    Threading: load() allocates and belongs to the message thread, on a convolver the audio
    thread does not use yet (a new response gets a new convolver); process() and clearState()
    are real-time safe.
*/
class PartitionedConvolver
{
public:
    /** The longest response accepted, after resampling (about 95 s at 44.1 kHz). */
    static constexpr int maxResponseLength = 1 << 22;

    /** The engine and response rates accepted, in Hz. */
    static constexpr float minRate = 8000.0f;
    static constexpr float maxRate = 768000.0f;

    PartitionedConvolver() = default;

    /** Sets the convolver up for response[0 .. length - 1], recorded at responseRate, played at
        engineRate. Fails, leaving the convolver silent, for a missing, empty, too long or
        non-finite response, a rate out of range, or when memory runs out. */
    juce::Result load(const float* response, int length, float engineRate, float responseRate);

    /** One 32-sample block; silence until a load succeeded. */
    void process(SampleBlock& out, const SampleBlock& in) noexcept;

    /** Zeroes the audio state: every segment's delay line and buffers and the rate changers. */
    void clearState() noexcept;

    /** 2 when running at half the engine rate, else 1. */
    int getFactor() const noexcept { return factor; }

    /** The response length after resampling (0 before a load). */
    int getResponseLength() const noexcept { return responseLength; }

    const ConvolutionSegmentSet& getSegments() const noexcept { return segments; }

private:
    ConvolutionSegmentSet segments;
    HalfbandDecimator decimator;
    alignas(16) float halfRate[SampleBlock::numSamples] = {};
    float firHistory[3] = {};
    int factor = 1;
    int responseLength = 0;

    PartitionedConvolver(const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;
};
