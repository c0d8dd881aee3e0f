/*
 * Queues parameter changes and applies them at the next block to two companders, of which the
 * selected one makes the output. Dry and wet go to both companders, so either is up to date when
 * Model changes; compression and Vocal Mod reach only the band compander. Level is kept here and
 * scales the output of whichever ran.
 */
#include "dsp/models/companders/CompanderBlend.h"

#include "dsp/core/BlockOps.h"

namespace
{
using PD = ParameterDescriptor;
} // namespace

const ParameterDescriptor CompanderBlend::parameterTable[numParameters] = {
    {PD::integer, 0.0f, 1.0f, 0, "Model", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Dry", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Wet", "%"},
    {PD::integer, 0.0f, 1.0f, 0, "Vocal Mod", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Compression", "%"},
    {PD::linear, -15.0f, 15.0f, 0, "Level", "dB"},
};

CompanderBlend::CompanderBlend() : TableModel(parameterTable, numParameters)
{
    prepare(1, 1, 44100.0f);
    reset();
}

void CompanderBlend::reset() noexcept
{
    band.reset();
    log.reset();
}

void CompanderBlend::prepare(int numInputs, int numOutputs, float sampleRate)
{
    band.prepare(numInputs, numOutputs, sampleRate);
    log.prepare(numInputs, numOutputs, sampleRate);
    companders::setChannels(channels, numInputs, numOutputs);

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    applyControls(controls.takeChanged());
}

void CompanderBlend::takeParameter(int index, float value, float) noexcept
{
    controls.store(index, value);
}

void CompanderBlend::applyControls(uint32_t changed) noexcept
{
    if (changed == 0)
        return;

    const auto has = [changed](int row)
    { return PendingControls<numParameters>::has(changed, row); };
    const auto normalised = [this](int row)
    {
        // A local copy, because valueToNormalised takes the value by reference and clamps it.
        float value = controls.load(row);
        return ParameterDescriptor::valueToNormalised(parameterTable[row], value);
    };

    if (has(model))
    {
        const int m = static_cast<int>(controls.load(model));
        // Only a real change resets, so sending the same Model again does not cut into running
        // envelopes. The compander switched to starts from cleared state.
        if (m != selectedModel)
        {
            selectedModel = m;
            if (m == bandModel)
                band.reset();
            else
                log.reset();
        }
    }

    if (has(dry))
    {
        const float n = normalised(dry);
        // Dry at 50% gives n = 0.5 and n * n = 0.25, which the band compander takes as 25%.
        band.setParameterNormalised(BandCompander::dry, false, n * n);
        log.setParameterNormalised(LogCompander::dry, false, n * n);
    }

    if (has(wet))
    {
        wetAmount = normalised(wet);
        setBandWet();
        log.setParameterNormalised(LogCompander::wet, false, wetAmount * wetAmount);
    }

    if (has(vocalMod))
    {
        float value = controls.load(vocalMod);
        // Called for its clamping of value to the band compander's row; the returned position is
        // not needed.
        ParameterDescriptor::valueToNormalised(
            BandCompander::parameterTable[BandCompander::vocalMod], value);
        band.setUpperOnly(value >= 0.5f);
    }

    if (has(compression))
    {
        compressionAmount = normalised(compression);
        band.setParameterNormalised(BandCompander::compression, false, compressionAmount);
        // The band's wet amount depends on compression too, so it is worked out again with the
        // remembered wetAmount. If both rows changed, this second call replaces the one made with
        // the old compression.
        setBandWet();
    }

    if (has(level))
        levelGlide.setTargetDb(controls.load(level));
}

void CompanderBlend::setBandWet() noexcept
{
    // With both amounts at 0.5 this is 0.6 * 0.25 = 0.15, so 15% wet; with both at 1 it is 0.9.
    band.setParameterNormalised(BandCompander::wet, false,
                                (0.6f * compressionAmount + 0.3f) * wetAmount * wetAmount);
}

void CompanderBlend::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    // Taken before the active test, so changes made while inactive are not held back.
    applyControls(controls.takeChanged());

    if (active == 0)
    {
        log.process(outputs, inputs);
        for (int c = 0; c < channels.numInputs; ++c)
            blockCopy(outputs[c], inputs[c]);
        channels.fanOut(outputs);
        return;
    }

    // Stepped only in active blocks, and once for all channels.
    const float gain = levelGlide.step();

    if (selectedModel == bandModel)
        band.process(outputs, inputs);
    else
        log.process(outputs, inputs);

    for (int c = 0; c < channels.numOutputs; ++c)
        blockScaleInPlace(outputs[c].data, gain);
}

float CompanderBlend::getMeter(int) noexcept
{
    // The index is ignored, and the reading is the log compander's even while the band compander
    // is selected.
    return log.getMeter(0);
}

void CompanderBlend::setActive(int newActive) noexcept
{
    active = newActive;

    // Only log is told, since the band compander does not look at its active flag.
    if (log.isActive() != newActive)
        log.setActive(newActive);
}
