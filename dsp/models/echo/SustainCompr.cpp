/*
 * Puts a parameter table and a fixed tuning in front of a SustainCore, which does the audio work.
 * prepare gives the core its rate, threshold, attack and filters, while setParameter turns dB,
 * seconds and ratio into atomics that the core loads once per block. setParameterNormalised maps
 * through the table and ends in setParameter. Release has to be set after prepare, because its
 * coefficient is computed from the rate the core has stored.
 */
#include "dsp/models/echo/SustainCompr.h"

#include "dsp/models/common/TableParameter.h"

#include <cmath>

namespace
{
constexpr float thresholdLinear = 0.3548134f; // -9 dBFS
constexpr float attackTimeSeconds = 0.02f;
constexpr float detectorHighpassHz = 200.0f;
constexpr float outputShelfLowHz = 100.0f;
constexpr float outputShelfHighHz = 18000.0f;
constexpr float outputShelfGain = 0.85f;

// The release time constant becomes a coefficient as a power of this base, not of e.
constexpr float releaseBase = 2.718f;

float decibelsToGain(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}
} // namespace

// Rows stand in the order of the Parameter enum, because one index picks both the row here and the
// case in setParameter.
const ParameterDescriptor SustainCompr::parameterTable[numParameters] = {
    {0, 0.0f, 36.0f, 0, "Sustain", "dB"},
    {1, 0.4f, 2.5f, 0, "Release", "sec"},
    {0, 0.0f, 10.0f, 0, "Ratio", nullptr},
    {0, -24.0f, 0.0f, 0, "Level", "dB"},
};

SustainCompr::SustainCompr()
{
    core.init();
}

void SustainCompr::reset() noexcept
{
    core.reset();
}

void SustainCompr::prepare(int numInputs, int, float sampleRate)
{
    core.prepare(numInputs, sampleRate);
    core.threshold = thresholdLinear;
    // What is left of a step falls to 10^-2, or 1 %, in attackTimeSeconds: at 44100 Hz that is 882
    // samples and a coefficient of about 0.99479.
    core.attackCoefficient = std::pow(10.0f, -2.0f / (attackTimeSeconds * sampleRate));

    core.detectorFilter[0].setHighpass(detectorHighpassHz);
    // Both channels share one design; only the coefficients are copied, so each filter keeps its
    // own history.
    core.detectorFilter[1].b0 = core.detectorFilter[0].b0;
    core.detectorFilter[1].b1 = core.detectorFilter[0].b1;
    core.detectorFilter[1].a1 = core.detectorFilter[0].a1;
    core.setDetectorMode(0);

    for (auto& filter : core.outputFilter)
    {
        // core.prepare hands the rate to the detector filters only, so the output filters get it
        // here, before their design.
        filter.sampleRate = sampleRate;
        filter.setShelfPair(outputShelfLowHz, outputShelfGain, outputShelfHighHz, outputShelfGain);
    }
}

int SustainCompr::getInfo(EffectInfo& info) noexcept
{
    info.parameters = parameterTable;
    info.numParameters = numParameters;
    info.kind = 6;
    info.usesTempo = false;
    info.latencySamples = 0;
    return 0;
}

float SustainCompr::setParameterNormalised(int index, bool queryOnly, float normalised) noexcept
{
    return setParameterThroughTable(*this, parameterTable, numParameters, index, queryOnly,
                                    normalised);
}

float SustainCompr::setParameter(int index, bool queryOnly, float value) noexcept
{
    // A NaN value is ignored rather than applied as the row's minimum.
    if (index < 0 || index >= numParameters || std::isnan(value))
        return 0.0f;

    const float normalised = ParameterDescriptor::valueToNormalised(parameterTable[index], value);

    if (queryOnly)
        return normalised;

    switch (index)
    {
        case sustain:
            core.inputGainTarget.store(decibelsToGain(value), std::memory_order_relaxed);
            break;
        case release:
            core.releaseCoefficient.store(std::pow(releaseBase, -1.0f / (value * core.sampleRate)),
                                          std::memory_order_relaxed);
            break;
        case ratio:
            // Normalised 0 gives -1 and 1 gives -5; the core negates it into a detector gain
            // factor of 1 to 5.
            core.slope.store(-4.0f * normalised - 1.0f, std::memory_order_relaxed);
            break;
        case level:
            core.outputGainTarget.store(decibelsToGain(value), std::memory_order_relaxed);
            break;
        default:
            break;
    }

    return normalised;
}

void SustainCompr::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    core.process(outputs, inputs);
}
