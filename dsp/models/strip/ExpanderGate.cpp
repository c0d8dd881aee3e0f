#include "dsp/models/strip/ExpanderGate.h"

#include "dsp/core/BlockOps.h"
#include "dsp/core/StaticTables.h"

#include <algorithm>
#include <cmath>

void ExpanderGate::prepare(int numChannels, float rate) noexcept
{
    channels = std::clamp(numChannels, 1, 2);
    attack = 1.0f - std::pow(10.0f, -2.0f / (1.05f * 0.002f * rate));
    release = 1.0f - std::pow(10.0f, -2.0f / (0.3f * rate));
    detector.sampleRate = rate;
    detector.setBandpass(500.0f, 1.0f);
}

void ExpanderGate::reset() noexcept
{
    detector.clearHistory();
    envelope = 0.0f;
    gain = 1.0f;
}

void ExpanderGate::setThresholdDb(float dB) noexcept
{
    threshold = std::pow(10.0f, dB / 20.0f);
    on = dB > -59.0f;
}

void ExpanderGate::process(SampleBlock* out, const SampleBlock* in) noexcept
{
    if (channels == 1)
        blockScale(detected.data, in[0].data, 2.0f);
    else
        blockAdd(detected.data, in[0].data, in[1].data);
    detector.processBlock(detected.data);
    blockAbsInPlace(detected.data);

    const float inverseThreshold = 1.0f / threshold;
    for (int i = 0; i < SampleBlock::numSamples; ++i)
    {
        const float d = detected.data[i];
        envelope += (d - envelope) * (d > envelope ? attack : release);
        float target = 1.0f;
        if (envelope < threshold)
        {
            const float r = envelope * inverseThreshold;
            target = r * r * r;
        }
        gain += (target - gain) * (gain > target ? attack : release);
        detected.data[i] = gain;
    }

    const auto& noise = StaticTables::antiDenormalNoise();
    for (int c = 0; c < channels; ++c)
    {
        blockMultiply(out[c].data, in[c].data, detected.data);
        blockAddInPlace(out[c].data, noise.data);
    }
}
