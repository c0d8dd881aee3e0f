/*
 * Applies a level-dependent gain with feedback. state holds the gain reduction as an exponent, so
 * a sample is scaled by exp(-state), and the detector level after that same gain decides where
 * state moves next. The targets, slope and release are atomics read once per block, which keeps
 * them constant within it. A second pass filters and scales the output.
 */
#include "product/engine/echo/SustainCore.h"

#include "dsp/BlockOps.h"
#include "product/engine/echo/EchoMath.h"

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
        makePassThrough(outputFilter[c]);
        makePassThrough(detectorFilter[c]);
    }

    inputGain = outputGain = 1.0f;
    inputGainTarget.store(1.0f, std::memory_order_relaxed);
    outputGainTarget.store(1.0f, std::memory_order_relaxed);
    // process negates this, so -3 becomes a detector gain of 3.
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
        clearHistory(outputFilter[c]);
        clearHistory(detectorFilter[c]);
    }
}

void SustainCore::process(SampleBlock out[2], const SampleBlock* in) noexcept
{
    // The gain is constant within a block and covers 8% of the remaining distance per block: from
    // 1 towards 0 it goes 0.92, then 0.8464.
    inputGain = glideControl(inputGain, inputGainTarget.load(std::memory_order_relaxed));

    const float detectorGain = -slope.load(std::memory_order_relaxed);
    const float release = releaseCoefficient.load(std::memory_order_relaxed);
    const float attackStep = 1.0f - attackCoefficient;
    const bool stereo = channels == 2;

    for (int i = 0; i < SampleBlock::numSamples; ++i)
    {
        const float s = state;
        const float g = std::exp(-s) * inputGain;

        out[0].data[i] = in[0].data[i] * g;
        float level = std::abs(tickSection(detectorFilter[0], in[0].data[i]));

        if (stereo)
        {
            out[1].data[i] = in[1].data[i] * g;
            level = (level + std::abs(tickSection(detectorFilter[1], in[1].data[i]))) * 0.5f;
        }

        // d is the distance from the wanted reduction. With level * g = 0.5, threshold 0.1,
        // detectorGain 3 and s = 0.2, d = 1.2 - 0.2 = 1, so state rises by attackStep. At d <= 0
        // it shrinks by the release factor.
        const float d = (level * g - threshold) * detectorGain - s;
        state = d > 0.0f ? s + d * attackStep : s * release;
    }

    // Stops repeated release steps from shrinking the state towards denormal numbers.
    if (state < stateFloor)
        state = stateFloor;

    outputGain = glideControl(outputGain, outputGainTarget.load(std::memory_order_relaxed));

    // With one channel, out[1] is never written.
    for (int c = 0; c < channels; ++c)
    {
        outputFilter[c].processBlock(out[c].data);
        blockScaleInPlace(out[c].data, outputGain);
    }
}
