/*
 * Distorts each block at four times the sample rate: a channel is high-passed, interpolated up,
 * driven through a sagging curve, filtered, mixed with its dry copy and decimated. Control changes
 * wait as stored values until process collects them, before it touches a sample. updateDrive then
 * turns bias and type into gains, a curve target and a tone peak, while stepShape and stepFade
 * spread curve movements and type changes over many blocks. In prepare the section rates must be
 * set before the filters are designed.
 */
#include "dsp/models/saturation/DriveDistortion.h"

#include "dsp/core/BlockOps.h"
#include "dsp/filters/Upsampling.h"
#include "dsp/models/common/PreparedSampleRate.h"
#include "dsp/models/common/SectionPairs.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace sectionpairs;
using PD = ParameterDescriptor;
constexpr int blockSize = SampleBlock::numSamples;
// Must match the length of dryBuffer and wetBuffer, which the class declares as four blocks each.
constexpr int oversampledSize = 4 * blockSize;

/** Drive (D) and level (V) tables over eleven bias steps; each type uses one of four pairs. */
struct DriveTable
{
    // updateDrive interpolates between neighbouring steps. Drive sets the gain into the curve;
    // level divides that gain and is partly restored after the curve.
    float drive[11];
    float level[11];
};

constexpr DriveTable driveTables[4] = {
    {{22.3f, 16.9f, 13.0f, 11.2f, 9.7f, 8.4f, 7.5f, 4.6f, 2.65f, 1.57f, 0.9f},
     {65.0f, 64.5f, 63.5f, 63.0f, 62.0f, 61.5f, 61.0f, 57.0f, 52.0f, 46.5f, 44.5f}},
    {{72.8f, 31.0f, 17.8f, 14.4f, 11.4f, 9.5f, 7.8f, 3.3f, 1.8f, 1.0f, 0.64f},
     {94.0f, 92.0f, 89.0f, 88.0f, 86.0f, 85.0f, 84.0f, 77.0f, 69.0f, 62.0f, 58.0f}},
    {{3.612f, 1.302f, 0.875f, 0.6125f, 0.4375f, 0.35f, 0.21f, 0.1575f, 0.0875f, 0.0455f, 0.0175f},
     {9.1f, 6.16f, 4.48f, 3.92f, 3.36f, 2.8f, 2.38f, 1.722f, 1.358f, 0.98f, 0.77f}},
    {{51.6f, 18.6f, 12.5f, 8.75f, 6.25f, 5.0f, 3.0f, 2.25f, 1.25f, 0.65f, 0.25f},
     {65.0f, 44.0f, 32.0f, 28.0f, 24.0f, 20.0f, 17.0f, 7.3f, 2.7f, 1.0f, 0.5f}},
};

/** A type's settings; values that follow the bias b are slope x b + offset, or for the sag
    amount scale x (1 - b). */
struct TypeVoicing
{
    int table;
    // At a bias b of 0.25 the first type gets a shape of 0.5 x 0.25 + 0.15 = 0.275 and a sag
    // amount of 0.6 x 0.75 = 0.45.
    float shapeSlope, shapeOffset;
    float sagScale;
    float foldSlope, foldOffset;
    float toneGainDb, toneFrequency, toneQ; // pass-through when toneGainDb is 0
    float gain;
    // Fractions of the curve's ceilings: an upper ceiling of 0.35 with a factor of 0.45 hands the
    // clipper a knee of 0.1575.
    float upperKneeFactor, lowerKneeFactor;
};

constexpr TypeVoicing voicings[10] = {
    {0, 0.5f, 0.15f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.2f, 0.45f, 0.25f},
    {1, 0.5f, 0.3f, 0.35f, 0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.45f, 0.5f},
    {2, 0.6f, 0.15f, 0.1f, 1.1f, 0.01f, 0.0f, 0.0f, 0.0f, 5.841f, 0.6f, 0.6f},
    {1, 0.6f, 0.2f, 0.35f, 0.01f, 0.0f, 3.0f, 250.0f, 1.5f, 0.9f, 0.45f, 0.4f},
    {1, 0.6f, 0.2f, 0.35f, 0.01f, 0.0f, 3.0f, 450.0f, 1.2f, 0.9f, 0.45f, 0.4f},
    {1, 0.6f, 0.2f, 0.4f, 0.01f, 0.0f, 3.0f, 800.0f, 1.0f, 0.9f, 0.45f, 0.4f},
    {1, 0.6f, 0.2f, 0.4f, 0.01f, 0.0f, 4.0f, 2000.0f, 0.8f, 0.9f, 0.45f, 0.7f},
    {1, 0.6f, 0.2f, 0.4f, 0.01f, 0.0f, 4.0f, 4000.0f, 0.65f, 0.9f, 0.45f, 0.7f},
    {1, 0.5f, 0.15f, 0.6f, 0.0f, 0.0f, 10.0f, 632.0f, 0.075f, 0.4f, 0.35f, 0.25f},
    {3, 0.6f, 0.15f, 0.1f, 1.1f, 0.01f, 0.0f, 0.0f, 0.0f, 1.0f, 0.45f, 0.55f},
};

/** A row's clamped value truncated to a position inside the row. */
int positionOf(const ParameterDescriptor& row, float value) noexcept
{
    // A value of 2.7 gives 2. The clamp matters because updateDrive indexes voicings with the
    // result unchecked.
    return std::clamp(static_cast<int>(value), static_cast<int>(row.minimum),
                      static_cast<int>(row.maximum));
}
} // namespace

// Rows are looked up through the Param enum, so both must keep the same order.
const ParameterDescriptor DriveDistortion::parameterTable[numParameters] = {
    {PD::linear, -12.0f, 18.0f, 0, "Drive", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Overdrive", nullptr},
    {PD::integer, 0.0f, 9.0f, 0, "Dist Type", nullptr},
    {PD::linear, 1.0f, 11.0f, 0, "Bias", nullptr},
    {PD::integer, 0.0f, 2.0f, 0, "Filter", nullptr},
    {PD::linear, -15.0f, 15.0f, 0, "Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Output Damping", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Parallel", "%"},
    {PD::linear, -36.0f, 0.0f, 0, "Meter calibration", "dB"},
    {PD::linear, 0.0f, 24.0f, 0, "Fondo scala meter", "dB"},
    {PD::integer, 0.0f, 2.0f, 0, "Filter HPF", nullptr},
};

DriveDistortion::DriveDistortion() : TableModel(parameterTable, numParameters)
{
    for (auto& oversampler : oversamplers)
        oversampler.factor = 4;

    meter.setMode(MeterBallistics::vuMode);
    driveGain.current = driveGain.target = 0.0f;
    levelGain.current = levelGain.target = 0.0f;
    // process divides by this level, so it starts above zero, unlike the two gains, which start
    // silent and glide up.
    typeLevel.current = typeLevel.target = 10.0f;

    prepare(2, 2, 44100.0f);
    reset();
}

void DriveDistortion::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        oversamplers[c].reset();
        inputHighpass[c].clearHistory();
        for (auto* sections : {filterSection, filterHpfSection, toneSection})
            sections[c].clearHistory();
        sag[c] = 1.0e-6f;
    }

    meter.reset();
    meterReading.store(meter.reading, std::memory_order_relaxed);

    // A type change whose fade-out is cut short still takes effect.
    if (fade == fadingOut)
        updateDrive();
    // Dropping the fade lets the next block play the wet path at full fade gain.
    fade = steady;
    fadePosition = 1.0f;
    firstBlock = true;
}

void DriveDistortion::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    sampleRate = preparedSampleRate(newSampleRate, sampleRate);

    // Each input writes its own output; a second output copies the first.
    channels.set(std::min(numInputs, numOutputs), numOutputs);

    // The design depends on the rate, so the rate comes first. Only section 0 is designed;
    // copyToSecond passes the result to section 1.
    inputHighpass[0].sampleRate = sampleRate;
    inputHighpass[0].setHighpass(15.0f);
    copyToSecond(inputHighpass);
    for (auto* sections : {filterSection, filterHpfSection, toneSection})
        sections[0].sampleRate = 4.0f * sampleRate;

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    applyControls(controls.takeChanged());
    // Both run even when no control has changed, because a new rate alone makes the old
    // coefficients wrong.
    updateFilters();
    updateDrive();
    meter.setSampleRate(sampleRate);
}

int DriveDistortion::reportedLatency() const noexcept
{
    return latency;
}

void DriveDistortion::takeParameter(int index, float value, float n) noexcept
{
    // Only stores the value, as no coefficient may change while a block is running. The normalised
    // position is not needed: applyControls derives it where it is used.
    controls.store(index, value);
}

void DriveDistortion::applyControls(uint32_t changed) noexcept
{
    if (changed == 0)
        return;

    const auto has = [changed](int row)
    { return PendingControls<numParameters>::has(changed, row); };
    const auto value = [this](int row) { return controls.load(row); };
    const auto position = [this](int row)
    { return positionOf(parameterTable[row], controls.load(row)); };

    if (has(drive))
        driveDb = value(drive);
    if (has(overdrive))
        overdriveOn = value(overdrive) >= 0.5f;
    if (has(bias))
    {
        float biasValue = value(bias);
        // A bias of 6 in the range 1 to 11 becomes 0.5.
        biasAmount = PD::valueToNormalised(parameterTable[bias], biasValue);
    }
    if (has(distType))
    {
        currentType = position(distType);
        // A type change alone does not reach updateDrive below; stepFade calls it once the wet
        // path is silent. A change during a fade-in turns round at the current position, so the
        // gain does not jump.
        fade = fadingOut;
    }
    if (has(filter))
        filterPosition = position(filter);
    if (has(filterHpf))
        filterHpfPosition = position(filterHpf);
    if (has(level))
        levelGain.setTargetDb(value(level));
    // This gain reaches only the wet path, where 0.1 means 20 dB less; the dry mix keeps its
    // level.
    if (has(outputDamping))
        damping.target = value(outputDamping) > 0.5f ? 0.1f : 1.0f;
    if (has(parallel))
    {
        float parallelValue = value(parallel);
        parallelAmount.target = PD::valueToNormalised(parameterTable[parallel], parallelValue);
    }
    if (has(meterCalibration))
        meter.setCalibrationDb(value(meterCalibration));
    if (has(meterFullScale))
        meter.setFullScaleDb(value(meterFullScale));

    // Comes after the rows are read, so several changes in one block lead to one update from the
    // complete set.
    if (has(drive) || has(overdrive) || has(bias))
        updateDrive();
    if (has(filter) || has(filterHpf))
        updateFilters();
}

void DriveDistortion::updateDrive() noexcept
{
    const auto& voicing = voicings[currentType];
    const auto& table = driveTables[voicing.table];
    const float b = biasAmount;
    // A bias of 0.5 gives x = 4.95, i = 4 and u = 0.95, so the first table yields 0.05 x 9.7 +
    // 0.95 x 8.4 = 8.465. A bias of 1 gives i = 9 and u = 0.9: i + 1 stays inside the table and
    // the last entry is never reached in full.
    const float x = 9.9f * b;
    const int i = std::clamp(static_cast<int>(x), 0, 9);
    const float u = x - static_cast<float>(i);

    const float d0 = table.drive[0];
    // The exponent flattens the fall from the first entry: 8.465 against 22.3 becomes about 11.3.
    const float m =
        std::pow(((1.0f - u) * table.drive[i] + u * table.drive[i + 1]) / d0, 0.7f) * d0;
    // Overdrive raises the gain into the curve about 18 times (160 / 8.8); process lowers the wet
    // gain from 0.08 to 0.05 in return.
    driveGain.target =
        std::pow(10.0f, driveDb / 20.0f) * (overdriveOn ? 160.0f : 8.8f) * m * 0.22387213f * 0.4f;
    typeLevel.target = (1.0f - u) * table.level[i] + u * table.level[i + 1];

    // The shape is only a target that stepShape approaches; the amounts and knee factors below
    // apply at once.
    shapeTarget = voicing.shapeSlope * b + voicing.shapeOffset;
    sagAmount = voicing.sagScale * (1.0f - b);
    foldAmount = voicing.foldSlope * b + voicing.foldOffset;
    typeGain = voicing.gain;
    upperKneeFactor = voicing.upperKneeFactor;
    lowerKneeFactor = voicing.lowerKneeFactor;

    if (voicing.toneGainDb == 0.0f)
        toneSection[0].setPassThrough();
    else
        toneSection[0].setPeak(voicing.toneGainDb, voicing.toneFrequency, voicing.toneQ);
    copyToSecond(toneSection);

    updateCurve();
}

void DriveDistortion::updateCurve() noexcept
{
    const float c = shapeCurrent;
    // A shape of 0.2 gives ceilings of 0.35 and -0.65; a larger one clips positive peaks earlier
    // and negative peaks later. The types reach shapes up to 0.8, where the formula would turn
    // negative, so the floor keeps the upper ceiling above zero.
    const float upperCeiling = std::max(0.02f, 0.5f - 0.75f * c);
    const float lowerCeiling = -0.75f * c - 0.5f;
    curve.setShape(Clipper::sineKnee, upperCeiling, lowerCeiling, upperCeiling * upperKneeFactor,
                   lowerCeiling * lowerKneeFactor);
}

void DriveDistortion::updateFilters() noexcept
{
    switch (filterPosition)
    {
        case 1:
            filterSection[0].setPeak(-9.0f, 9000.0f, 2.0f);
            break;
        case 2:
            filterSection[0].setPeak(-15.0f, 6500.0f, 2.0f);
            break;
        default:
            filterSection[0].setPassThrough();
            break;
    }

    auto& hpf = filterHpfSection[0];
    switch (filterHpfPosition)
    {
        case 1:
            hpf.setHighpass(1000.0f, 1.8f);
            hpf.applyGainDb(6.0f);
            break;
        case 2:
            hpf.setHighpass(4000.0f, 2.0f);
            hpf.applyGainDb(9.0f);
            break;
        default:
        {
            // Even the lowest position keeps a high-pass, since the asymmetric curve and the sag
            // offset leave DC in the wet signal. The design must take the section's oversampled
            // rate before it is computed.
            FirstOrderSection design;
            design.sampleRate = hpf.sampleRate;
            design.setHighpass(30.0f);
            takeFirstOrder(hpf, design);
            break;
        }
    }

    copyToSecond(filterSection);
    copyToSecond(filterHpfSection);
}

void DriveDistortion::stepShape() noexcept
{
    // Limits the change per block so that the ceilings creep instead of jumping. The first type's
    // full bias range, 0.15 to 0.65, takes about 2500 blocks.
    const float step = std::clamp(shapeTarget - shapeCurrent, -0.0002f, 0.0002f);
    if (step == 0.0f)
        return;

    shapeCurrent += step;
    updateCurve();
}

float DriveDistortion::stepFade() noexcept
{
    if (fade == fadingOut)
    {
        // At 44.1 kHz the way down spans 882 samples and the way back up 13230.
        fadePosition -= static_cast<float>(blockSize) / (0.02f * sampleRate);
        if (fadePosition <= 0.0f)
        {
            fadePosition = 0.0f;
            fade = fadingIn;
            // The fade gain is zero for this block, so the type's gains and tone filter change
            // while the wet path is mute.
            updateDrive();
        }
    }
    else if (fade == fadingIn)
    {
        fadePosition += static_cast<float>(blockSize) / (0.3f * sampleRate);
        if (fadePosition >= 1.0f)
        {
            fadePosition = 1.0f;
            fade = steady;
        }
    }

    // process applies this before and after the curve: halfway through a fade, both gains are
    // 0.25.
    return fadePosition * fadePosition;
}

void DriveDistortion::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    applyControls(controls.takeChanged());
    // Taking the sum and clearing it is one atomic step, so time added by the other thread
    // meanwhile is kept for the next block.
    if (const int silence = pendingSilenceMs.exchange(0, std::memory_order_relaxed); silence > 0)
        meter.decayForSilence(silence);

    // The shape and the type level advance even in bypass; the fade and the remaining glides wait
    // there and resume where they stopped.
    stepShape();
    const float typeLevelNow = typeLevel.step();

    if (active == 0)
    {
        bypass(outputs, inputs);
        return;
    }

    const float f = stepFade();
    const float g = driveGain.step();
    const float dm = damping.step();
    const float lv = levelGain.step();
    const float pm = parallelAmount.step();

    const float inputScale = f * g / typeLevelNow;
    const float wetGain =
        std::pow(typeLevelNow, 0.7f) * typeGain * f * dm * (overdriveOn ? 0.05f : 0.08f) * pm;
    const float dryGain = 1.0f - pm;

    // Must precede the channel loop: outputs may be the inputs, and the loop reuses scratch.
    processMeter(inputs, inputScale);

    for (int c = 0; c < channels.numInputs; ++c)
    {
        inputHighpass[c].processBlockTo(scratch.data, inputs[c].data);
        upsample4xCubic(oversamplers[c].history, dryBuffer, scratch.data);
        shapeChannel(c, inputScale);

        for (int i = 0; i < oversampledSize; ++i)
            wetBuffer[i] = wetBuffer[i] * wetGain + dryBuffer[i] * dryGain;
        oversamplers[c].decimator.decimate4x(outputs[c].data, wetBuffer);
        blockScaleInPlace(outputs[c].data, lv);
    }

    firstBlock = false;
    channels.fanOut(outputs);
}

void DriveDistortion::processMeter(const SampleBlock* inputs, float inputScale) noexcept
{
    if (channels.numInputs == 1)
    {
        blockScale(scratch.data, inputs[0].data, inputScale);
    }
    else
    {
        // Averaging magnitudes keeps opposite phases from cancelling: 0.4 and -0.2 read as 0.3
        // before scaling.
        for (int i = 0; i < blockSize; ++i)
            scratch.data[i] =
                (std::abs(inputs[0].data[i]) + std::abs(inputs[1].data[i])) * 0.5f * inputScale;
    }

    meterReading.store(meter.processBlock(scratch.data), std::memory_order_relaxed);
}

void DriveDistortion::shapeChannel(int c, float inputScale) noexcept
{
    for (int i = 0; i < oversampledSize; ++i)
        wetBuffer[i] = dryBuffer[i] * inputScale;

    for (int part = 0; part < 4; ++part)
        toneSection[c].processBlock(wetBuffer + part * blockSize);

    auto offset = sag[c];
    const float lowerKneeEnd = curve.lowerKneeEnd;
    const float sagStep = 0.02f * sagAmount;

    for (int i = 0; i < oversampledSize; ++i)
    {
        const float e = offset + wetBuffer[i];
        const float shaped = curve.sineKneeValue(e);
        const float excess = e <= lowerKneeEnd ? lowerKneeEnd - e : 0.0f;
        // Only samples that the curve lifts, the clipped negative ones, push the offset up. It
        // leaks by 0.06 % per oversampled sample, a time constant of about 9.4 ms at 44.1 kHz.
        offset = 0.9994f * offset + sagStep * std::max(0.0f, shaped - e);
        // Folds the part beyond the lower knee back up: 0.2 of excess at a fold amount of 1.11
        // adds 0.222.
        wetBuffer[i] = shaped + foldAmount * excess;
    }
    // The floor stops the offset from decaying into denormal numbers during silence.
    sag[c] = std::max(offset, 1.0e-6f);

    auto& hpf = filterHpfSection[c];
    // Presets the input history to the first sample, so a constant offset in the wet signal does
    // not hit the high-pass as a step.
    if (firstBlock)
        hpf.x1 = hpf.x2 = wetBuffer[0];

    for (int part = 0; part < 4; ++part)
    {
        hpf.processBlock(wetBuffer + part * blockSize);
        filterSection[c].processBlock(wetBuffer + part * blockSize);
    }
}

void DriveDistortion::bypass(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    meterReading.store(meter.idleBlock(), std::memory_order_relaxed);

    for (int c = 0; c < channels.numInputs; ++c)
    {
        // Resampling without shaping keeps the latency equal to the active path and the resampler
        // histories current for the return from bypass.
        upsample4xCubic(oversamplers[c].history, wetBuffer, inputs[c].data);
        oversamplers[c].decimator.decimate4x(outputs[c].data, wetBuffer);
    }

    channels.fanOut(outputs);
}

float DriveDistortion::getMeter(int index) noexcept
{
    if (index != 0)
        return 0.0f;

    const float reading = meterReading.load(std::memory_order_relaxed);
    // Readings under -80 dB, zero included, give a fixed bottom value instead of reaching the
    // logarithm.
    return reading < 0.0001f ? -10000.0f : 20.0f * std::log10(reading);
}

void DriveDistortion::decayForSilence(int milliseconds) noexcept
{
    // Adds up, so calls of 20 and 30 ms between two blocks decay the meter by 50 ms.
    if (milliseconds > 0)
        pendingSilenceMs.fetch_add(milliseconds, std::memory_order_relaxed);
}
