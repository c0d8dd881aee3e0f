/*
 * Limits one or two channels with a shared gain that falls as a charge builds up. The loop is a
 * feedback one: each sample's gain comes from the charge left by the samples before it, and the
 * scaled peak then feeds the charge.
 */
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
    const float k = 1.0e6f / rate;
    // Until these are set the rates are all zero and the charge cannot move.
    rates = {k * capacitance, k * chargeConductance, k * leakConductance,
             capacitance / (8.0e-6f * rate), capacitance / (2.0e-5f * rate)};
}

void RcLimiter::setThreshold(float dB, float normalised) noexcept
{
    outputScale = 0.15f * normalised + 0.8f;
    // Dividing by outputScale cancels the scaling after the loop, so at zero charge the gain ahead
    // of the clipper is 10^(-dB/20), tenfold at -20 dB.
    drive = std::pow(10.0f, -dB / 20.0f) / outputScale;
}

void RcLimiter::process(SampleBlock* out, const SampleBlock* in) noexcept
{
    // The state and settings in locals, so that the output's stores cannot be taken to change
    // them.
    const float* second = in[channels - 1].data;
    const Rates r = rates;
    const float gainDrive = drive;
    float s = charge, s36 = charge36, s40 = charge40;

    for (int i = 0; i < SampleBlock::numSamples; ++i)
    {
        // The capacitors' and the leak's part of the step runs beside the exponential.
        const float left = in[0].data[i], right = second[i];
        const float level = std::max(std::abs(left), std::abs(right));
        const float steady = s + (r.capacitors * (s40 + s36) - r.leak * s);
        const float g = std::exp(-5.0f * s) * gainDrive;
        // In mono both stores hit the same block with the same value.
        out[channels - 1].data[i] = right * g;
        out[0].data[i] = left * g;

        // The knee rises with the charge: at s = 0.1 the scaled peak must pass 0.9 to charge
        // further.
        const float excess = level * g - (knee + s);
        const float next = steady + r.excess * std::max(0.0f, excess);
        s36 += (next - s36) * r.to36;
        s40 += (next - s40) * r.to40;
        s = next;
    }
    charge = s;
    charge36 = s36;
    charge40 = s40;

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
