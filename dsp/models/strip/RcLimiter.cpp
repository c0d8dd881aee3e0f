#include "dsp/models/strip/RcLimiter.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

RcLimiter::RcLimiter() noexcept
{
    clipper.setShape(Clipper::quadraticKnee, 0.995f, -0.995f, 0.85f, -0.85f);
}

void RcLimiter::prepare(int numChannels, float rate) noexcept
{
    channels = std::clamp(numChannels, 1, 2);
    k = 1.0e6f / rate;
    r36 = 1.0f / (8.0e-6f * rate);
    r40 = 1.0f / (2.0e-5f * rate);
}

void RcLimiter::setThreshold(float dB, float normalised) noexcept
{
    outputScale = 0.15f * normalised + 0.8f;
    drive = std::pow(10.0f, -dB / 20.0f) / outputScale;
}

void RcLimiter::process(SampleBlock* out, const SampleBlock* in) noexcept
{
    for (int i = 0; i < SampleBlock::numSamples; ++i)
    {
        const float g = std::exp(-5.0f * charge) * drive;
        float level = std::abs(in[0].data[i]);
        out[0].data[i] = in[0].data[i] * g;
        if (channels > 1)
        {
            level = std::max(level, std::abs(in[1].data[i]));
            out[1].data[i] = in[1].data[i] * g;
        }

        const float excess = level * g - knee - charge;
        const float next =
            charge + k * (capacitance * charge40 + chargeConductance * std::max(0.0f, excess) +
                          capacitance * charge36 - leakConductance * charge);
        charge36 += (next - charge36) * r36 * capacitance;
        charge40 += (next - charge40) * r40 * capacitance;
        charge = next;
    }

    for (int c = 0; c < channels; ++c)
    {
        blockScaleInPlace(out[c].data, outputScale);
        clipper.process(out[c].data, SampleBlock::numSamples);
    }
}

float RcLimiter::getReductionDb() const noexcept
{
    return 20.0f * std::log10(std::exp(-5.0f * charge));
}
