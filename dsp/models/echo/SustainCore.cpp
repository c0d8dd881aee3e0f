#include "dsp/models/echo/SustainCore.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/echo/EchoMath.h"

#include <cmath>

namespace
{
constexpr float stateFloor = 1.0e-6f;

} // namespace

void SustainCore::init() noexcept
{
    channels = 2;
    sampleRate = 44100.0f;

    for (int c = 0; c < 2; ++c)
    {
        outputFilter[c].sampleRate = detectorFilter[c].sampleRate = sampleRate;
        outputFilter[c].setPassThrough();
        detectorFilter[c].setPassThrough();
    }

    inputGain = outputGain = 1.0f;
    inputGainTarget.store(1.0f, std::memory_order_relaxed);
    outputGainTarget.store(1.0f, std::memory_order_relaxed);
    slope.store(-3.0f, std::memory_order_relaxed);
    reset();
}

void SustainCore::prepare(int numChannels, float newSampleRate) noexcept
{
    channels = numChannels;

    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;

        for (auto& filter : detectorFilter)
            filter.sampleRate = sampleRate;
    }
}

void SustainCore::setDetectorMode(int mode) noexcept
{
    detectorMode = mode;

    if (mode == 0)
        state = stateFloor;
}

void SustainCore::reset() noexcept
{
    state = 0.0f;

    for (int c = 0; c < 2; ++c)
    {
        outputFilter[c].clearHistory();
        detectorFilter[c].clearHistory();
    }
}

void SustainCore::process(SampleBlock out[2], const SampleBlock* in) noexcept
{
    inputGain = glideControl(inputGain, inputGainTarget.load(std::memory_order_relaxed));

    // The detector filters see the input before the gain, so they run ahead over the block;
    // only the gain state is sample by sample.
    alignas(16) float level[SampleBlock::numSamples];
    detectorFilter[0].processBlockTo(level, in[0].data);
    blockAbsInPlace(level);

    if (channels == 2)
    {
        alignas(16) float right[SampleBlock::numSamples];
        detectorFilter[1].processBlockTo(right, in[1].data);
        blockAbsInPlace(right);
        blockAddInPlace(level, right);
        blockScaleInPlace(level, 0.5f);
    }

    const float detectorGain = -slope.load(std::memory_order_relaxed);
    const float release = releaseCoefficient.load(std::memory_order_relaxed);
    const float attackStep = 1.0f - attackCoefficient;
    alignas(16) float gain[SampleBlock::numSamples];

    for (int i = 0; i < SampleBlock::numSamples; ++i)
    {
        const float s = state;
        const float g = std::exp(-s) * inputGain;
        gain[i] = g;

        const float d = (level[i] * g - threshold) * detectorGain - s;
        state = d > 0.0f ? s + d * attackStep : s * release;
    }

    for (int c = 0; c < channels; ++c)
        blockMultiply(out[c].data, in[c].data, gain);

    if (state < stateFloor)
        state = stateFloor;

    outputGain = glideControl(outputGain, outputGainTarget.load(std::memory_order_relaxed));

    for (int c = 0; c < channels; ++c)
    {
        outputFilter[c].processBlock(out[c].data);
        blockScaleInPlace(out[c].data, outputGain);
    }
}
