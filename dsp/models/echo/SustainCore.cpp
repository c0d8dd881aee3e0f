#include "dsp/models/echo/SustainCore.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/echo/EchoMath.h"

#include <cmath>

namespace
{
constexpr float stateFloor = 1.0e-6f;

// Below it the series of e^step to step^3 is off by less than step^4 / 24 = 1.5e-16.
constexpr double largestSeriesStep = 1.0 / 4096.0;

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

    if (channels == 2)
    {
        alignas(16) float right[SampleBlock::numSamples];
        FirstOrderSection::processTwoBlocksTo(detectorFilter[0], level, in[0].data,
                                              detectorFilter[1], right, in[1].data);
        blockAbsInPlace(level);
        blockAbsInPlace(right);
        blockAddInPlace(level, right);
        blockScaleInPlace(level, 0.5f);
    }
    else
    {
        detectorFilter[0].processBlockTo(level, in[0].data);
        blockAbsInPlace(level);
    }

    const float detectorGain = -slope.load(std::memory_order_relaxed);
    const float release = releaseCoefficient.load(std::memory_order_relaxed);
    const float attackStep = 1.0f - attackCoefficient;
    alignas(16) float gain[SampleBlock::numSamples];

    // e^-state is carried in double from sample to sample: the next one is this one times
    // e^(state - next state), whose argument is exact in double and, while the state
    // releases, small enough for four terms of its series. The error stays near 1e-15, so
    // that rounded to float it gives std::exp(-state) but where that lies within about 1e-15
    // of the middle between two floats. Larger steps (attacks, mostly) take a whole exp.
    float s = state;
    double decay = std::exp(-static_cast<double>(s));

    for (int i = 0; i < SampleBlock::numSamples; ++i)
    {
        const float g = static_cast<float>(decay) * inputGain;
        gain[i] = g;

        const float d = (level[i] * g - threshold) * detectorGain - s;
        float next;

        // A branch rather than a select: attacks are rare, and a predicted branch keeps the
        // detector's arithmetic off the chain from one state to the next.
        if (__builtin_expect(d > 0.0f, 0))
            next = s + d * attackStep;
        else
            next = s * release;

        const double step = static_cast<double>(s) - static_cast<double>(next);
        decay = std::abs(step) < largestSeriesStep
                    ? decay * (1.0 + step * (1.0 + step * (0.5 + step * (1.0 / 6.0))))
                    : std::exp(-static_cast<double>(next));
        s = next;
    }

    state = s;

    for (int c = 0; c < channels; ++c)
        blockMultiply(out[c].data, in[c].data, gain);

    if (state < stateFloor)
        state = stateFloor;

    outputGain = glideControl(outputGain, outputGainTarget.load(std::memory_order_relaxed));

    if (channels == 2)
        BiquadSection::processTwoBlocksTo(outputFilter[0], out[0].data, out[0].data,
                                          outputFilter[1], out[1].data, out[1].data);
    else
        outputFilter[0].processBlock(out[0].data);

    for (int c = 0; c < channels; ++c)
        blockScaleInPlace(out[c].data, outputGain);
}
