/*
 * Compresses a block with one linked left/right unit or with separate mid and side units, then
 * adds a dry share and applies the output level. process takes over pending parameters, steps the
 * two output glides and passes ready-made wet and dry gains to processMidSide or processLeftRight.
 * Both feed the meters before and after the compression, and also when the model is inactive and
 * the audio is merely copied. The three units keep their own settings, so a mode change only
 * selects which of them run.
 */
#include "dsp/models/compressors/DynamicsStepCompr.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
using PD = ParameterDescriptor;

float dbToGain(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}

/** out = processed x wet + dry x dryGain. */
void mixParallel(SampleBlock& processed, const SampleBlock& dry, float wet, float dryGain) noexcept
{
    // The wet signal must be scaled before the dry one is added, or the dry share would be scaled
    // by wet as well.
    blockScaleInPlace(processed.data, wet);
    blockAddScaledInPlace(processed.data, dry.data, dryGain);
}
} // namespace

// getMeter passes its index on unchanged, so these enumerators have to keep their positions.
static_assert(DynamicsStepCompr::inputMeter == 2 && DynamicsStepCompr::sideOutputMeter == 5,
              "the level meters in the layout levelMeterDb reads");

// Rows follow Param. The five "Side" unit rows must also repeat the order of the first five,
// because applyUnitControl finds the knob by subtracting an offset.
const ParameterDescriptor DynamicsStepCompr::parameterTable[numParameters] = {
    {PD::linear, -15.0f, 15.0f, 0, "Threshold", "dB"},
    {PD::linear, 0.0f, 1.0f, 0, "Attack", ""},
    {PD::linear, 0.0f, 1.0f, 0, "Ratio", ""},
    {PD::linear, 0.0f, 1.0f, 0, "Release", ""},
    {PD::linear, -15.0f, 15.0f, 0, "Make-up", "dB"},
    {PD::linear, -15.0f, 15.0f, 0, "Side Threshold", "dB"},
    {PD::linear, 0.0f, 1.0f, 0, "Side Attack", ""},
    {PD::linear, 0.0f, 1.0f, 0, "Side Ratio", ""},
    {PD::linear, 0.0f, 1.0f, 0, "Side Release", ""},
    {PD::linear, -15.0f, 15.0f, 0, "Side Make-up", "dB"},
    {PD::linear, -15.0f, 15.0f, 0, "Gain", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Mode", ""},
    {PD::linear, 0.0f, 480.0f, 0, "Sidechain", "Hz"},
    {PD::linear, 0.0f, 100.0f, 0, "Parallel", "%"},
    {PD::linear, -15.0f, 15.0f, 0, "Output", "dB"},
    {PD::linear, -36.0f, 0.0f, 0, "Meter calibration", "dB"},
    {PD::linear, 0.0f, 24.0f, 0, "Fondo scala meter", "dB"},
    {PD::linear, -24.0f, 0.0f, 0, "Fondo scala gain reduction", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Mid Solo", ""},
    {PD::integer, 0.0f, 1.0f, 0, "Side Solo", ""},
};

DynamicsStepCompr::DynamicsStepCompr()
    : CompressorModel(parameterTable, -1,
                      {meterCalibration, meterFullScale, midSolo, sideSolo}) // no oversampling
{
    prepare(2, 2, 44100.0f);
    reset();
}

// Resets the units only; glides and meters keep their state here.
void DynamicsStepCompr::reset() noexcept
{
    for (auto& unit : units)
        unit.reset();
}

void DynamicsStepCompr::updateRates() noexcept
{
    // The meters keep the ballistics of 44.1 kHz whatever the rate.
    prepareUnits(units);
    frame.publish(runsMidSide());
}

void DynamicsStepCompr::applyControl(int index, float v, float n) noexcept
{
    switch (index)
    {
        case gain:
            for (auto& unit : units)
                unit.inputGain.setValueDb(v);
            // The input meters are fed with the block before the units apply inputGain, so they
            // need the same gain separately to show the driven level.
            frame.meters.setInputGain(LevelMeterSet::inputLeft, dbToGain(v));
            frame.meters.setInputGain(LevelMeterSet::inputRight, dbToGain(v));
            break;
        case mode:
            midSideOn = v > 0.5f;
            frame.publish(runsMidSide());
            break;
        case sidechain:
            for (auto& unit : units)
                unit.setSidechainFrequency(v);
            break;
        case parallel:
            parallelMix.jumpTo(n);
            break;
        case output:
            outputLevel.jumpToDb(v);
            break;
        case gainReductionFullScale:
            break; // a display setting that nothing here reads
        default:
            // A new parameter that is not a unit knob needs its own case above; otherwise it
            // reaches applyUnitControl and ends at the assertion there.
            applyUnitControl(index, v, n);
            break;
    }
}

void DynamicsStepCompr::applyUnitControl(int index, float v, float n) noexcept
{
    // The first five rows set the left/right and the mid unit, the "Side" rows the side unit.
    const auto apply = [v, n](StepCompressorUnit& unit, int knob)
    {
        switch (knob)
        {
            case threshold: unit.setThreshold(n); break;
            case attack: unit.setAttack(n); break;
            case ratio: unit.setRatio(n); break;
            case release: unit.setRelease(n); break;
            case makeUp: unit.makeUp.setValueDb(v); break;
            default: jassertfalse; break;
        }
    };

    // The offset maps a side row to its main counterpart: sideRatio is 7 and sideThreshold 5,
    // which gives 2, the index of ratio. Only the make-up uses the value in dB; the other knobs
    // take the normalised position.
    if (index >= sideThreshold)
    {
        apply(units[sideUnit], index - sideThreshold);
    }
    else
    {
        apply(units[leftRightUnit], index);
        apply(units[midUnit], index);
    }
}

// Solo scales the make-up of the mid and side units and leaves the left/right unit alone, so it
// matters only in mid/side mode.
void DynamicsStepCompr::updateSolo() noexcept
{
    units[midUnit].makeUp.setScaleA(solo.midGain());
    units[sideUnit].makeUp.setScaleA(solo.sideGain());
}

void DynamicsStepCompr::process(SampleBlock* outputs, const SampleBlock* inputs,
                                int sideChainCount) noexcept
{
    // Pending parameters come first, so the glides below and the choice of mode already see the
    // new settings.
    beginBlock();

    const float o = outputLevel.step();
    const float p = parallelMix.step();
    // The code below addresses at most two side-chain blocks, so other counts are limited to that
    // range.
    const int numSide = std::clamp(sideChainCount, 0, 2);

    // The output level is folded into both gains, so one mix does both jobs: a parallel share of
    // 0.4 and a level of 0.5 give 0.2 wet and 0.3 dry.
    if (runsMidSide())
        processMidSide(outputs, inputs, numSide, p * o, (1.0f - p) * o);
    else
        processLeftRight(outputs, inputs, numSide, p * o, (1.0f - p) * o);

    frame.channels.fanOut(outputs);
}

void DynamicsStepCompr::processMidSide(SampleBlock* outputs, const SampleBlock* inputs,
                                       int sideChainCount, float wetGain, float dryGain) noexcept
{
    auto& mid = encoded[0];
    auto& side = encoded[1];
    // Mid is the half sum but side the full difference, twice what decoding needs. Left 0.5 and
    // right 0.25 give 0.375 and 0.25; halving the side to 0.125 before the decode returns 0.5 and
    // 0.25. The side input meter therefore reads 6 dB above the side output meter for an unchanged
    // signal.
    blockAdd(mid.data, inputs[0].data, inputs[1].data);
    blockScaleInPlace(mid.data, 0.5f);
    blockSubtract(side.data, inputs[0].data, inputs[1].data);
    frame.meters.take(LevelMeterSet::inputLeft, mid);
    frame.meters.take(LevelMeterSet::inputRight, side);

    if (active != 0)
    {
        // Each unit follows its own signal unless a side chain replaces it. The factor 1 below
        // keeps the replacement at the scale of the full difference.
        const SampleBlock* midDetector = &mid;
        const SampleBlock* sideDetector = &side;
        if (sideChainCount > 0)
        {
            CompressorFrame::formSideChain(detectors[0], detectors[1], inputs + 2, sideChainCount,
                                           1.0f);
            midDetector = &detectors[0];
            sideDetector = &detectors[1];
        }

        // A unit takes an array of detector pointers; with a single channel, the address of one
        // pointer serves as that array.
        units[midUnit].process(&wet[0], &mid, &midDetector);
        units[sideUnit].process(&wet[1], &side, &sideDetector);
        mixParallel(wet[0], mid, wetGain, dryGain);
        mixParallel(wet[1], side, wetGain, dryGain);
    }
    else
    {
        // The copies keep the encoded scale, so the halving and decoding below restore the input.
        // Parallel mix and output level do not apply here.
        blockCopy(wet[0], mid);
        blockCopy(wet[1], side);
    }

    blockScaleInPlace(wet[1].data, 0.5f);
    frame.meters.take(LevelMeterSet::outputLeft, wet[0]);
    frame.meters.take(LevelMeterSet::outputRight, wet[1]);
    blockAdd(outputs[0].data, wet[0].data, wet[1].data);
    blockSubtract(outputs[1].data, wet[0].data, wet[1].data);
}

void DynamicsStepCompr::processLeftRight(SampleBlock* outputs, const SampleBlock* inputs,
                                         int sideChainCount, float wetGain,
                                         float dryGain) noexcept
{
    const int numChannels = frame.numChannels();

    for (int c = 0; c < numChannels; ++c)
        frame.meters.take(LevelMeterSet::inputLeft + c, inputs[c]);

    if (active != 0)
    {
        // The detector follows the side chain when there is one: sc0 for every channel with
        // one side-chain block, sc0 and sc1 with two.
        const SampleBlock* sc = inputs + numChannels;
        // In mono both entries point to the only channel, so the linked detector still gets two
        // valid pointers.
        const SampleBlock* detectorInputs[2] = {&inputs[0], &inputs[numChannels - 1]};
        if (sideChainCount > 0)
        {
            detectorInputs[0] = &sc[0];
            detectorInputs[1] = &sc[sideChainCount - 1];
        }

        units[leftRightUnit].process(outputs, inputs, detectorInputs);
        // The dry share is read from inputs after the unit has written outputs, so the two must be
        // different blocks. It is taken before the input gain.
        for (int c = 0; c < numChannels; ++c)
            mixParallel(outputs[c], inputs[c], wetGain, dryGain);
    }
    else
    {
        for (int c = 0; c < numChannels; ++c)
            blockCopy(outputs[c], inputs[c]);
    }

    for (int c = 0; c < numChannels; ++c)
        frame.meters.take(LevelMeterSet::outputLeft + c, outputs[c]);
}

float DynamicsStepCompr::getMeter(int index) noexcept
{
    const bool midSide = frame.describesMidSide();
    // Each query leaves 96 % of the stored dB value, so -10 dB becomes -9.6 dB. The speed of the
    // fall depends on how often the meter is read.
    const auto takeGainReduction = [this](int unit)
    { return units[unit].gainReductionDb.update([](float r) { return r * 0.96f; }); };

    switch (index)
    {
        case gainReductionMeter: return takeGainReduction(midSide ? midUnit : leftRightUnit);
        case sideGainReductionMeter: return midSide ? takeGainReduction(sideUnit) : 0.0f;
        case inputMeter:
        case sideInputMeter:
        case outputMeter:
        case sideOutputMeter:
            return levelMeterDb(index);
        default: return 0.0f;
    }
}
