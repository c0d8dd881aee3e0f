/*
 * Mixes the dry input with a wet path made of the band-processed signal plus the input itself.
 * Compression sets a gain before the bands and a makeup gain after them, while dry, wet and level
 * go into the mix as targets. Each block steps the mix once, processes the input channels and then
 * fans out to the outputs.
 */
#include "dsp/models/companders/BandCompander.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/common/PreparedSampleRate.h"

#include <cmath>

namespace
{
using PD = ParameterDescriptor;
} // namespace

const ParameterDescriptor BandCompander::parameterTable[numParameters] = {
    {PD::linear, 0.0f, 100.0f, 0, "Dry", "%"},
    {PD::integer, 0.0f, 1.0f, 0, "Vocal Mod", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Compression", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Wet", "%"},
    {PD::linear, -15.0f, 15.0f, 0, "Level", "dB"},
};

BandCompander::BandCompander() : TableModel(parameterTable, numParameters)
{
    // Designs the filters at once, so the object has valid coefficients before its owner calls
    // prepare.
    prepare(1, 1, 44100.0f);
    reset();
}

void BandCompander::reset() noexcept
{
    for (auto& channel : bandChannels)
        channel.reset();
}

void BandCompander::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    // A rate that is not positive and finite leaves the previous one in force, at first 44100 Hz.
    sampleRate = preparedSampleRate(newSampleRate, sampleRate);
    for (auto& channel : bandChannels)
        channel.prepare(sampleRate);

    companders::setChannels(channels, numInputs, numOutputs);
}

void BandCompander::takeParameter(int index, float value, float n) noexcept
{
    switch (index)
    {
        case dry:
            mix.dry.target = value / 100.0f;
            break;
        case vocalMod:
            setUpperOnly(value >= 0.5f);
            break;
        case compression:
            // The two gains move in opposite directions: n = 0 gives -24 dB in and +18 dB makeup,
            // n = 0.5 gives -12 and +8, n = 1 gives 0 and -2.
            inputGain = std::pow(10.0f, (24.0f * n - 24.0f) / 20.0f);
            makeupGain = std::pow(10.0f, (18.0f - 20.0f * n) / 20.0f);
            break;
        case wet:
            mix.wet.target = value / 100.0f;
            break;
        case level:
            mix.level.setTargetDb(value);
            break;
        default:
            break;
    }
}

void BandCompander::setUpperOnly(bool upperOnly) noexcept
{
    for (auto& channel : bandChannels)
        channel.upperOnly = upperOnly;
}

void BandCompander::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    // Stepped once per block, ahead of the loop, so both channels get the same gains.
    mix.step();
    const float dryGain = mix.dryGain();
    const float wetGain = mix.wetGain();

    for (int c = 0; c < channels.numInputs; ++c)
    {
        // A copy of the input, so that an owner may pass the same blocks as outputs.
        blockCopy(input, inputs[c]);
        const float* in = input.data;
        float* out = outputs[c].data;

        // The scaled signal goes to scratch because the unscaled input is needed again for the wet
        // sum and the dry part.
        blockScale(scratch.data, in, inputGain);
        bandChannels[c].process(out, scratch.data);
        blockAddInPlace(out, in);
        // The 0.5 averages the processed signal and the input added to it; the makeup gain then
        // applies to both.
        blockScaleInPlace(out, 0.5f * wetGain);
        blockScaleInPlace(out, makeupGain);
        blockAddScaledInPlace(out, in, dryGain);
    }

    channels.fanOut(outputs);
}
