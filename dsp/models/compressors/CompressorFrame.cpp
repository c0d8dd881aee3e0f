/*
 * Carries a compressor's surroundings: channel counts, rate, bypass, side-chain forming and level
 * readings. The audio thread publishes its path and channel count through atomics, which levelDb
 * reads from any thread, while the oversampling request travels the other way and gives the
 * latency before it is applied.
 */
#include "dsp/models/compressors/CompressorFrame.h"

#include "dsp/core/BlockOps.h"

#include <juce_core/juce_core.h>

#include <cmath>

void CompressorFrame::prepare(int numInputs, int numOutputs, float rate) noexcept
{
    channels.set(numInputs, numOutputs);

    // The test comes before the clamp, which would turn an infinite rate into 768000 and a
    // negative one into 8000.
    if (std::isfinite(rate) && rate > 0.0f)
        sampleRate = std::clamp(rate, 8000.0f, 768000.0f);
    else
        jassertfalse;
}

float CompressorFrame::processingRate() const noexcept
{
    // Uses the factor the slices hold now, not requestedFactor, which may be ahead of it.
    return sampleRate * static_cast<float>(slices.getFactor());
}

void CompressorFrame::publish(bool midSide) noexcept
{
    publishedMidSide.store(midSide, std::memory_order_relaxed);
    publishedStereo.store(channels.numInputs == 2, std::memory_order_relaxed);
}

int CompressorFrame::factorOf(float value) noexcept
{
    return value == 1.0f ? 2 : (value == 2.0f ? 4 : 1);
}

void CompressorFrame::requestOversampling(float value) noexcept
{
    requestedFactor.store(factorOf(value), std::memory_order_relaxed);
}

int CompressorFrame::reportedLatency() const noexcept
{
    return OversampledSlices::latencyForFactor(requestedFactor.load(std::memory_order_relaxed));
}

void CompressorFrame::bypass(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    for (int c = 0; c < channels.numInputs; ++c)
    {
        // Adding c needs each right meter's index to follow its left one directly.
        meters.idle(LevelMeterSet::inputLeft + c);
        meters.idle(LevelMeterSet::outputLeft + c);
        blockCopy(outputs[c], inputs[c]);
        slices.delayWhenOversampling(c, outputs[c]);
    }
    channels.fanOut(outputs);
}

void CompressorFrame::formSideChain(SampleBlock& mid, SampleBlock& side,
                                    const SampleBlock* sideChain, int sideChainCount,
                                    float sideScale) noexcept
{
    if (sideChainCount == 2)
    {
        for (int i = 0; i < SampleBlock::numSamples; ++i)
        {
            // Samples 0.8 and 0.4 with a sideScale of 0.5 give mid 0.6 and side 0.2. mid must not
            // be a side-chain block, since the next line reads both inputs again.
            mid.data[i] = (sideChain[0].data[i] + sideChain[1].data[i]) * 0.5f;
            side.data[i] = (sideChain[0].data[i] - sideChain[1].data[i]) * sideScale;
        }
    }
    else if (sideChainCount == 1)
    {
        blockCopy(mid, sideChain[0]);
        blockCopy(side, sideChain[0]);
    }
}

float CompressorFrame::levelDb(int first, bool side) const noexcept
{
    return meters.sectionDb(first, side, describesMidSide(),
                            publishedStereo.load(std::memory_order_relaxed));
}
