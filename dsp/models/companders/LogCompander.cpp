/*
 * Runs each block through one or two log-domain gain loops, then mixes the wet result with a copy
 * of the dry input. takeParameter turns values into targets for the dry, wet and level glides,
 * which process moves one step per block, and into the two gains around the loop, which act
 * unglided from the next block. The constructor runs prepare, which designs the filters, before
 * reset clears their histories.
 */
#include "dsp/models/companders/LogCompander.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/common/PreparedSampleRate.h"

#include <cmath>

namespace
{
using PD = ParameterDescriptor;
} // namespace

const ParameterDescriptor LogCompander::parameterTable[numParameters] = {
    {PD::linear, 0.0f, 100.0f, 0, "Dry", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Wet", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Compression", "%"},
    {PD::linear, -15.0f, 15.0f, 0, "Level", "dB"},
};

LogCompander::LogCompander() : TableModel(parameterTable, numParameters)
{
    prepare(1, 1, 44100.0f);
    reset();
    meter.ballistics.setMode(MeterBallistics::ppmMode);
}

void LogCompander::reset() noexcept
{
    for (auto& channel : logChannels)
        channel.reset();

    meter.ballistics.reset();
    meter.publish();
}

void LogCompander::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    sampleRate = preparedSampleRate(newSampleRate, sampleRate);
    for (auto& channel : logChannels)
        channel.prepare(sampleRate);

    meter.ballistics.setSampleRate(sampleRate);
    companders::setChannels(channels, numInputs, numOutputs);
}

void LogCompander::takeParameter(int index, float value, float n) noexcept
{
    switch (index)
    {
        case dry:
            mix.dry.target = value / 100.0f;
            break;
        case wet:
            mix.wet.target = value / 100.0f;
            break;
        case compression:
            // For n from 0 to 1 the input gain runs from -16 to +16 dB and the output gain from +9
            // to -9 dB; both are 0 dB at n = 0.5. Over that range a steady 2:1 output gains 32 / 2
            // = 16 dB and loses 18, so its level falls by just 2 dB.
            inputGain = std::pow(10.0f, (32.0f * n - 16.0f) / 20.0f);
            outputGain = std::pow(10.0f, (9.0f - 18.0f * n) / 20.0f);
            break;
        case level:
            mix.level.setTargetDb(value);
            break;
        default:
            break;
    }
}

void LogCompander::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    // Stepped before the active test, so the glides also reach their targets while the model is
    // inactive.
    mix.step();

    if (active == 0)
    {
        if (metering)
        {
            meter.ballistics.idleBlock();
            meter.publish();
        }
        return;
    }

    const float dryGain = mix.dryGain();
    const float wetGain = mix.wetGain();

    // A copy of the input, so that an owner may pass the same blocks as outputs.
    const int n = channels.numInputs;
    for (int c = 0; c < n; ++c)
        blockCopy(input[c], inputs[c]);

    // The pair shares one pass but not a gain: each channel follows its own detector.
    if (n >= 2)
        LogChannel::processTwo(logChannels[0], outputs[0].data, input[0].data, logChannels[1],
                               outputs[1].data, input[1].data, inputGain, outputGain);
    else
        logChannels[0].process(outputs[0].data, input[0].data, inputGain, outputGain);

    for (int c = 0; c < n; ++c)
    {
        float* out = outputs[c].data;
        blockScaleInPlace(out, wetGain);
        // Metered after the wet and level gains but before the dry signal is added, which would
        // otherwise count in the reading.
        if (c == 0 && metering)
            meter.ballistics.processBlock(out);
        blockAddScaledInPlace(out, input[c].data, dryGain);
    }

    if (metering)
        meter.publish();
    channels.fanOut(outputs);
}

float LogCompander::getMeter(int) noexcept
{
    return PublishedMeter::toDb(meter.reading(), 0.0f, -10000.0f);
}
