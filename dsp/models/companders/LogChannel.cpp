#include "dsp/models/companders/LogChannel.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/companders/CompanderMix.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int blockSize = 32;

using companders::smoothingCoefficient;
} // namespace

void LogChannel::prepare(float sampleRate) noexcept
{
    inputHighpass1.sampleRate = sampleRate;
    for (auto* section : {&inputHighpass2, &preEmphasis, &detectorHighpass, &detectorWeighting})
        section->sampleRate = sampleRate;

    inputHighpass2.setHighpass(16.0f, 1.2f);
    inputHighpass1.setHighpass(16.0f);
    detectorHighpass.setHighpass(16.0f, 1.2f);
    // +12 dB shelf between about 380 Hz and 1.5 kHz, with a pole at 20 kHz
    preEmphasis.setFirstOrderProduct(0.42, 1000.0, 0.42, 4000.0, 0.0, 125660.0, 1.0, 125660.0);
    // +18.6 dB shelf between about 1.6 kHz and 13.7 kHz, with a 50 Hz high-pass
    detectorWeighting.setFirstOrderProduct(0.0396, 400.0, 0.0396, 3400.0, 1.0, 0.0, 1.0, 314.15);

    attack = smoothingCoefficient(0.015f, sampleRate);
    release = smoothingCoefficient(0.15f, sampleRate);
}

void LogChannel::reset() noexcept
{
    inputHighpass1.clearHistory();
    for (auto* section : {&inputHighpass2, &preEmphasis, &detectorHighpass, &detectorWeighting})
        section->clearHistory();

    gain = restingGain;
    envelope = envelopeFloor;
}

void LogChannel::process(float* out, const float* in, float inputGain, float outputGain) noexcept
{
    inputHighpass2.processBlockTo(out, in);
    inputHighpass1.processBlock(out);
    preEmphasis.processBlock(out);
    blockScaleInPlace(out, 4.0f * inputGain);

    auto g = gain;
    auto e = envelope;

    for (int i = 0; i < blockSize; ++i)
    {
        const float y = out[i] * g;
        out[i] = y;

        const float d = detectorWeighting.processSample(detectorHighpass.processSample(y));
        const float power = std::max(envelopeFloor, std::log(d * d + 1.0e-7f));

        if (power > e)
            e += (power - e) * (power - e) * attack;
        else
            e += (power - e) * release;

        g = std::exp(-0.5f * e);
    }

    gain = g;
    envelope = e;
    blockScaleInPlace(out, 0.08f * outputGain);
}
