#include "dsp/models/companders/LogCompander.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/common/PreparedSampleRate.h"
#include "dsp/models/common/TableParameter.h"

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

LogCompander::LogCompander()
{
    prepare(1, 1, 44100.0f);
    reset();
    meter.setMode(MeterBallistics::ppmMode);
}

void LogCompander::reset() noexcept
{
    for (auto& channel : logChannels)
        channel.reset();

    meter.reset();
    publishMeter();
}

void LogCompander::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    sampleRate = preparedSampleRate(newSampleRate, sampleRate);
    for (auto& channel : logChannels)
        channel.prepare(sampleRate);

    meter.setSampleRate(sampleRate);
    companders::setChannels(channels, numInputs, numOutputs);
}

int LogCompander::getInfo(EffectInfo& info) noexcept
{
    return describeModel(info, parameterTable, numParameters, 0);
}

float LogCompander::setParameterNormalised(int index, bool queryOnly, float normalised) noexcept
{
    return setParameterThroughTable(*this, parameterTable, numParameters, index, queryOnly,
                                    normalised);
}

float LogCompander::setParameter(int index, bool queryOnly, float value) noexcept
{
    float n = 0.0f;
    if (!clampToRow(parameterTable, numParameters, index, value, n))
        return -1.0f;

    if (queryOnly)
        return n;

    switch (index)
    {
        case dry:
            mix.dry.target = value / 100.0f;
            break;
        case wet:
            mix.wet.target = value / 100.0f;
            break;
        case compression:
            inputGain = std::pow(10.0f, (32.0f * n - 16.0f) / 20.0f);
            outputGain = std::pow(10.0f, (9.0f - 18.0f * n) / 20.0f);
            break;
        case level:
            mix.level.setTargetDb(value);
            break;
        default:
            break;
    }

    return n;
}

void LogCompander::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    mix.step();

    if (active == 0)
    {
        meter.idleBlock();
        publishMeter();
        return;
    }

    const float dryGain = mix.dryGain();
    const float wetGain = mix.wetGain();

    for (int c = 0; c < channels.numInputs; ++c)
    {
        // A copy of the input, so that an owner may pass the same blocks as outputs.
        blockCopy(input, inputs[c]);
        const float* in = input.data;
        float* out = outputs[c].data;

        logChannels[c].process(out, in, inputGain, outputGain);
        blockScaleInPlace(out, wetGain);
        if (c == 0)
            meter.processBlock(out);
        blockAddScaledInPlace(out, in, dryGain);
    }

    publishMeter();
    channels.fanOut(outputs);
}

void LogCompander::publishMeter() noexcept
{
    meterReading.store(meter.reading, std::memory_order_relaxed);
}

float LogCompander::getMeter(int) noexcept
{
    const float reading = meterReading.load(std::memory_order_relaxed);
    return reading < 0.0001f ? -10000.0f : 20.0f * std::log10(reading);
}
