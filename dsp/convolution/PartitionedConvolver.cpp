/*
 * Prepares an impulse response for block convolution, then streams audio through it. load() checks
 * its arguments, brings the response to the working rate where needed, picks a partition plan from
 * the resulting length and hands both to the segment set, which does the convolving. process()
 * routes each block straight through the segments at factor 1, or through decimator, segments and
 * interpolator at factor 2. Both use the same segments, factor and filter state, so load() must
 * have returned before process() runs.
 */
#include "dsp/convolution/PartitionedConvolver.h"

#include "dsp/delay/FractionalResampler.h"
#include "dsp/filters/Upsampling.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace
{
struct Plan
{
    int numSegments;
    // Only the first numSegments - 1 entries are given in the plans below; aggregate
    // initialisation zeroes the rest.
    int growth[ConvolutionSegmentSet::maxSegments - 1];
};

/** Segments and growth factors by response length: longer responses get larger last
    partitions, which keeps the cost per block growing slowly with the length. */
Plan planForLength(int length) noexcept
{
    if (length > 393216)
        return {4, {8, 16, 8}};
    if (length > 196608)
        return {4, {8, 8, 8}};
    if (length > 98304)
        return {3, {8, 16}};
    if (length > 24576)
        return {3, {8, 8}};
    if (length > 12288)
        return {2, {16}};
    if (length > 1536)
        return {2, {8}};
    return {2, {4}};
}

bool rateInRange(float rate) noexcept
{
    // A NaN rate fails these comparisons and is rejected too.
    return rate >= PartitionedConvolver::minRate && rate <= PartitionedConvolver::maxRate;
}

/** The response at the working rate: read from [0, response, 0, 0, 0] with phase 0; the
    extra zeros cover the read-ahead of the resampler's kernels. */
std::vector<float> resample(const float* response, int length, float workingRate,
                            float responseRate)
{
    constexpr int leadingZeros = 1, trailingZeros = 3;
    std::vector<float> padded((size_t)(length + leadingZeros + trailingZeros), 0.0f);
    std::copy(response, response + length, padded.begin() + leadingZeros);

    // One sample going from 96000 to 48000 Hz gives 0.5, truncated to 0, so max() keeps the result
    // from being empty.
    const auto count = (size_t)std::max(
        1.0, std::trunc((double)length * (double)workingRate / (double)responseRate));
    std::vector<float> resampled(count);

    FractionalResampler resampler;
    resampler.step = responseRate / workingRate;
    resampler.process(resampled.data(), padded.data(), (int)count);
    return resampled;
}
} // namespace

juce::Result PartitionedConvolver::load(const float* response, int length, float engineRate,
                                        float responseRate)
{
    segments.release();
    responseLength = 0;

    if (response == nullptr || length <= 0)
        return juce::Result::fail("The impulse response is empty.");
    if (!rateInRange(engineRate) || !rateInRange(responseRate))
        return juce::Result::fail("The sample rate is out of range.");

    // At 96000 Hz this gives factor 2, a working rate of 48000 Hz and base blocks of 16; at 44100
    // Hz, factor 1 and blocks of 32.
    const int newFactor = engineRate > 48000.0f ? 2 : 1;
    const float workingRate = engineRate / (float)newFactor;
    const int baseBlock = SampleBlock::numSamples / newFactor;

    // Before and after resampling, and before any sample is read or memory allocated.
    const double resampledLength = (double)length * workingRate / responseRate;
    // The limit also keeps the int conversions in resample() in range.
    if (length > maxResponseLength || resampledLength > maxResponseLength)
        return juce::Result::fail("The impulse response is too long.");

    if (!std::all_of(response, response + length, [](float x) { return std::isfinite(x); }))
        return juce::Result::fail("The impulse response holds invalid samples.");

    try
    {
        // Declared outside the branch because response may point into it until loadResponse() has
        // returned.
        std::vector<float> resampled;
        if (std::abs(workingRate - responseRate) > 1.0f)
        {
            resampled = resample(response, length, workingRate, responseRate);
            response = resampled.data();
            length = (int)resampled.size();
        }

        const Plan plan = planForLength(length);
        if (!segments.configure(plan.numSegments, plan.growth, length, baseBlock))
            return juce::Result::fail("The impulse response cannot be scheduled.");
        segments.loadResponse(response);
    }
    catch (const std::bad_alloc&)
    {
        // Memory can run out with the segments partly set up, so they are emptied again.
        segments.release();
        return juce::Result::fail("Not enough memory for the impulse response.");
    }

    // Set only after the segments are ready, so a failed load keeps responseLength at 0.
    factor = newFactor;
    responseLength = length;
    clearState();
    return juce::Result::ok();
}

void PartitionedConvolver::process(SampleBlock& out, const SampleBlock& in) noexcept
{
    if (factor == 1)
    {
        segments.process(out.data, in.data);
        return;
    }

    constexpr int half = SampleBlock::numSamples / 2;
    // 32 input samples become 16 at half rate, and the interpolator turns the 16 convolved samples
    // back into 32.
    decimator.decimate2x(halfRate, in.data, half);
    alignas(16) float convolved[SampleBlock::numSamples];
    segments.process(convolved, halfRate);
    upsample2xFir4(firHistory, out.data, convolved, half);
}

void PartitionedConvolver::clearState() noexcept
{
    segments.clearState();
    // A fresh decimator drops the filter history; halfRate is only scratch, refilled by process()
    // before the segments read it.
    decimator = HalfbandDecimator();
    std::fill(std::begin(firHistory), std::end(firHistory), 0.0f);
}
