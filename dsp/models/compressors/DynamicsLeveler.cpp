#include "dsp/models/compressors/DynamicsLeveler.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/common/TableParameter.h"

#include <algorithm>
#include <cmath>

namespace
{
using PD = ParameterDescriptor;
constexpr int blockSize = SampleBlock::numSamples;
constexpr int leftRightUnit = 0, midUnit = 1, sideUnit = 2;

float dbToGain(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}

/** The oversampling factor of the "Oversampling" value: 1 gives 2, 2 gives 4, anything else 1. */
int factorOf(float value) noexcept
{
    return value == 1.0f ? 2 : (value == 2.0f ? 4 : 1);
}

float harmonicsDb(LevelerUnit& unit) noexcept
{
    const float level = unit.takeHarmonicsLevel();
    return level < 1.0e-5f ? -1000.0f : 7.0f * std::log10(level);
}
} // namespace

const ParameterDescriptor DynamicsLeveler::parameterTable[numParameters] = {
    {PD::linear, 0.0f, 100.0f, 0, "Gain", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Peak Reduction", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Comp/Limit", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Side Gain", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Side Peak Reduction", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Side Comp/Limit", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Model", ""},
    {PD::linear, -15.0f, 15.0f, 0, "In Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Mid-Side Mode", ""},
    {PD::linear, 0.0f, 480.0f, 0, "Sidechain", "Hz"},
    {PD::linear, 0.0f, 100.0f, 0, "Parallel", "%"},
    {PD::linear, -15.0f, 15.0f, 0, "Output", "dB"},
    {PD::linear, -36.0f, 0.0f, 0, "Meter calibration", "dB"},
    {PD::linear, 0.0f, 24.0f, 0, "Fondo scala meter", "dB"},
    {PD::linear, -15.0f, 15.0f, 0, "Harmonics", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Mid Solo", ""},
    {PD::integer, 0.0f, 1.0f, 0, "Side Solo", ""},
    {PD::integer, 0.0f, 2.0f, 0, "Oversampling", nullptr},
    {PD::linear, -1.0f, 1.0f, 0, "Time Constant modifier", nullptr},
};

DynamicsLeveler::DynamicsLeveler()
{
    prepare(2, 2, 44100.0f);
    reset();
}

void DynamicsLeveler::reset() noexcept
{
    for (auto& unit : units)
        unit.reset();
    slices.reset();
}

void DynamicsLeveler::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    channels.set(numInputs, numOutputs);

    if (std::isfinite(newSampleRate) && newSampleRate > 0.0f)
        sampleRate = std::clamp(newSampleRate, 8000.0f, 768000.0f);
    else
        jassertfalse;

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    applyControls(controls.takeChanged());
    updateRates();
}

void DynamicsLeveler::updateRates() noexcept
{
    const float rate = sampleRate * static_cast<float>(slices.getFactor());
    units[leftRightUnit].prepare(channels.numInputs, rate);
    units[midUnit].prepare(1, rate);
    units[sideUnit].prepare(1, rate);
    meters.setSampleRate(rate);
    publishedStereo.store(channels.numInputs == 2, std::memory_order_relaxed);
    publishedMidSide.store(runsMidSide(), std::memory_order_relaxed);
}

int DynamicsLeveler::getInfo(EffectInfo& info) noexcept
{
    return describeModel(
        info, parameterTable, numParameters,
        OversampledSlices::latencyForFactor(requestedFactor.load(std::memory_order_relaxed)));
}

float DynamicsLeveler::setParameterNormalised(int index, bool queryOnly, float normalised) noexcept
{
    return setParameterThroughTable(*this, parameterTable, numParameters, index, queryOnly,
                                    normalised);
}

float DynamicsLeveler::setParameter(int index, bool queryOnly, float value) noexcept
{
    float n = 0.0f;
    if (!clampToRow(parameterTable, numParameters, index, value, n))
        return -1.0f;

    if (queryOnly)
        return n;

    controls.store(index, value);

    if (index == oversampling)
        requestedFactor.store(factorOf(value), std::memory_order_relaxed);

    return n;
}

void DynamicsLeveler::applyControls(uint32_t changed) noexcept
{
    if (changed == 0)
        return;

    for (int index = 0; index < numParameters; ++index)
        if (PendingControls<numParameters>::has(changed, index))
            applyControl(index, controls.load(index));
}

void DynamicsLeveler::applyControl(int index, float v) noexcept
{
    const float n = ParameterDescriptor::valueToNormalised(parameterTable[index], v);
    auto& lr = units[leftRightUnit];
    auto& mid = units[midUnit];
    auto& side = units[sideUnit];

    switch (index)
    {
        case gain:
            lr.setGainPosition(n);
            mid.setGainPosition(n);
            break;
        case peakReduction:
            lr.setReductionPosition(n);
            mid.setReductionPosition(n);
            break;
        case compLimit:
            lr.setLimitMode(static_cast<int>(v));
            mid.setLimitMode(static_cast<int>(v));
            break;
        case sideGain:
            side.setGainPosition(n);
            break;
        case sidePeakReduction:
            side.setReductionPosition(n);
            break;
        case sideCompLimit:
            side.setLimitMode(static_cast<int>(v));
            break;
        case model:
            for (auto& unit : units)
                unit.setModel(static_cast<int>(v));
            break;
        case inLevel:
            inLevelGain.setValueDb(v);
            inLevelGain.jumpToTarget();
            break;
        case midSideMode:
            midSideOn = v > 0.5f;
            publishedMidSide.store(runsMidSide(), std::memory_order_relaxed);
            break;
        case sidechain:
            for (auto& unit : units)
                unit.setSidechain(1.0f - n);
            break;
        case parallel:
            parallelMix.setValue(n);
            parallelMix.jumpToTarget();
            break;
        case output:
            outputGain.setValueDb(v);
            outputGain.jumpToTarget();
            break;
        case meterCalibration:
            meters.setCalibrationDb(v);
            break;
        case meterFullScale:
            meters.setFullScaleDb(v);
            break;
        case harmonics:
            mid.setHarmonicsGain(n < 0.001f ? 0.02f : dbToGain(v));
            side.setHarmonicsGain(n < 0.001f ? 0.02f : dbToGain(v));
            break;
        case midSolo:
            midSoloOn = v > 0.5f;
            updateSolo();
            break;
        case sideSolo:
            sideSoloOn = v > 0.5f;
            updateSolo();
            break;
        case oversampling:
            slices.setFactor(factorOf(v));
            updateRates();
            break;
        case timeConstantModifier:
            for (auto& unit : units)
                unit.setTimeConstantModifier(std::pow(2.0f, 2.0f * v));
            break;
        default:
            break;
    }
}

void DynamicsLeveler::updateSolo() noexcept
{
    // One solo mutes the other path; both or neither play both.
    units[midUnit].gainGlide().setScaleA(sideSoloOn && !midSoloOn ? 0.0f : 1.0f);
    units[sideUnit].gainGlide().setScaleA(midSoloOn && !sideSoloOn ? 0.0f : 1.0f);
}

void DynamicsLeveler::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    process(outputs, inputs, 0);
}

void DynamicsLeveler::process(SampleBlock* outputs, const SampleBlock* inputs,
                              int sideChainCount) noexcept
{
    applyControls(controls.takeChanged());

    meters.applyDecayRequest();

    const float gIn = inLevelGain.step();
    const float o = outputGain.step();
    const float p = parallelMix.step();
    const int numMain = channels.numInputs;

    if (active == 0)
    {
        for (int c = 0; c < numMain; ++c)
        {
            meters.idle(LevelMeterSet::inputLeft + c);
            meters.idle(LevelMeterSet::outputLeft + c);
            blockCopy(outputs[c], inputs[c]);
            slices.delayWhenOversampling(c, outputs[c]);
        }
        channels.fanOut(outputs);
        return;
    }

    const int numSide = std::clamp(sideChainCount, 0, 2);
    for (int k = 0; k < numMain + numSide; ++k)
        blockScale(scaledInputs[k].data, inputs[k].data, gIn);

    slices.process(outputs, scaledInputs, numMain, numSide,
                   [this, numSide](SampleBlock* out, const SampleBlock* in)
                   { processCore(out, in, numSide); });

    for (int c = 0; c < numMain; ++c)
    {
        blockCopy(dry, scaledInputs[c]);
        slices.delayWhenOversampling(c, dry);
        for (int i = 0; i < blockSize; ++i)
            outputs[c].data[i] = dry.data[i] * (1.0f - p) * o + outputs[c].data[i] * p * o;
    }
    channels.fanOut(outputs);
}

void DynamicsLeveler::processCore(SampleBlock* outputs, const SampleBlock* inputs,
                                  int sideChainCount) noexcept
{
    const int numMain = channels.numInputs;

    // Units 1 and 2 hold the harmonics stages of channels 0 and 1 in every mode.
    for (int c = 0; c < numMain; ++c)
    {
        blockCopy(coreInputs[c], inputs[c]);
        units[midUnit + c].saturate(coreInputs[c]);
    }
    for (int k = numMain; k < numMain + sideChainCount; ++k)
        blockCopy(coreInputs[k], inputs[k]);

    if (runsMidSide())
    {
        processMidSide(outputs, sideChainCount, coreInputs + numMain);
        return;
    }

    for (int c = 0; c < numMain; ++c)
        meters.take(LevelMeterSet::inputLeft + c, coreInputs[c]);

    units[leftRightUnit].process(outputs, coreInputs, sideChainCount);

    for (int c = 0; c < numMain; ++c)
        meters.take(LevelMeterSet::outputLeft + c, outputs[c]);
}

void DynamicsLeveler::processMidSide(SampleBlock* outputs, int sideChainCount,
                                     const SampleBlock* sideChain) noexcept
{
    // The side runs at four times the half difference and is scaled back after the cell.
    SampleBlock& mid = midPair[0];
    SampleBlock& side = sidePair[0];
    for (int i = 0; i < blockSize; ++i)
    {
        mid.data[i] = (coreInputs[0].data[i] + coreInputs[1].data[i]) * 0.5f;
        side.data[i] = (coreInputs[0].data[i] - coreInputs[1].data[i]) * 2.0f;
    }
    meters.take(LevelMeterSet::inputLeft, mid);
    meters.take(LevelMeterSet::inputRight, side);

    if (sideChainCount == 2)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            midPair[1].data[i] = (sideChain[0].data[i] + sideChain[1].data[i]) * 0.5f;
            sidePair[1].data[i] = (sideChain[0].data[i] - sideChain[1].data[i]) * 2.0f;
        }
    }
    else if (sideChainCount == 1)
    {
        blockCopy(midPair[1], sideChain[0]);
        blockCopy(sidePair[1], sideChain[0]);
    }

    const int flag = sideChainCount > 0 ? 1 : 0;
    units[midUnit].process(&midResult, midPair, flag);
    units[sideUnit].process(&sideResult, sidePair, flag);
    blockScaleInPlace(sideResult.data, 0.25f);

    meters.take(LevelMeterSet::outputLeft, midResult);
    meters.take(LevelMeterSet::outputRight, sideResult);
    blockAdd(outputs[0].data, midResult.data, sideResult.data);
    blockSubtract(outputs[1].data, midResult.data, sideResult.data);
}

float DynamicsLeveler::getMeter(int index) noexcept
{
    const bool midSide = publishedMidSide.load(std::memory_order_relaxed);
    const bool stereo = publishedStereo.load(std::memory_order_relaxed);

    switch (index)
    {
        case gainReductionMeter:
            return units[midSide ? midUnit : leftRightUnit].takeGainReductionDb();
        case sideGainReductionMeter:
            return midSide ? units[sideUnit].takeGainReductionDb() : 0.0f;
        case inputMeter:
        case sideInputMeter:
            return meters.sectionDb(LevelMeterSet::inputLeft, index == sideInputMeter, midSide,
                                    stereo);
        case outputMeter:
        case sideOutputMeter:
            return meters.sectionDb(LevelMeterSet::outputLeft, index == sideOutputMeter, midSide,
                                    stereo);
        case harmonicsMeter:
            return harmonicsDb(units[midUnit]);
        case secondHarmonicsMeter:
            return harmonicsDb(units[sideUnit]);
        default:
            return 0.0f;
    }
}

void DynamicsLeveler::setActive(int newActive) noexcept
{
    active = newActive;
}

void DynamicsLeveler::decayForSilence(int milliseconds) noexcept
{
    meters.requestDecayForSilence(milliseconds);
}
