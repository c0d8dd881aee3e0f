/*
 * Levels a mono or stereo block: each channel is saturated, compressed by a linked left/right unit
 * or by separate mid and side units, then blended with its dry input. process takes over the
 * pending parameters, advances the gain glides and lets the frame call processCore, which
 * saturates and picks the mode; the parallel mix follows outside the frame. All modes share the
 * three units, and the mid and side ones also do the saturation in left/right mode. getMeter goes
 * by the mode the frame has published, not by the audio thread's own flag.
 */
#include "dsp/models/compressors/DynamicsLeveler.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
using PD = ParameterDescriptor;
constexpr int blockSize = SampleBlock::numSamples;

float dbToGain(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}

// Uses a slope of 7 per decade, so 0.1 reads -7 and 1e-5 reads -35. Anything smaller jumps to
// -1000, which also keeps zero away from the logarithm.
float harmonicsDb(LevelerUnit& unit) noexcept
{
    const float level = unit.takeHarmonicsLevel();
    return level < 1.0e-5f ? -1000.0f : 7.0f * std::log10(level);
}
} // namespace

// getMeter hands its index to levelMeterDb untranslated, so moving these enumerators would make it
// read other levels.
static_assert(DynamicsLeveler::inputMeter == 2 && DynamicsLeveler::sideOutputMeter == 5,
              "the level meters in the layout levelMeterDb reads");

// Rows must stay in the order of Param, because applyControl switches on the same index: row 7,
// "In Level", is inLevel.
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
    : CompressorModel(parameterTable, oversampling,
                      {meterCalibration, meterFullScale, midSolo, sideSolo})
{
    prepare(2, 2, 44100.0f);
    reset();
}

// Resets the units and the oversampling slices; the glides and the meters are not touched here.
void DynamicsLeveler::reset() noexcept
{
    for (auto& unit : units)
        unit.reset();
    frame.slices.reset();
}

void DynamicsLeveler::updateRates() noexcept
{
    prepareUnits(units);
    // The meters are fed inside processCore, so they need the rate the core runs at, not the
    // host's.
    frame.meters.setSampleRate(frame.processingRate());
    frame.publish(runsMidSide());
}

// Takes the plain value v and the normalised n. The main knobs go to both the left/right and the
// mid unit, the side knobs to the side unit alone, so a mode switch finds its units already set.
void DynamicsLeveler::applyControl(int index, float v, float n) noexcept
{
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
            inLevelGain.jumpToDb(v);
            break;
        case midSideMode:
            midSideOn = v > 0.5f;
            // getMeter asks the frame for the mode, so the change has to be published along with
            // the flag.
            frame.publish(runsMidSide());
            break;
        case sidechain:
            // The knob runs backwards into the unit: 0 Hz gives 1, 120 Hz gives 0.75 and 480 Hz
            // gives 0.
            for (auto& unit : units)
                unit.setSidechain(1.0f - n);
            break;
        case parallel:
            parallelMix.jumpTo(n);
            break;
        case output:
            outputGain.jumpToDb(v);
            break;
        case harmonics:
            // The bottom of the range is a special case: below about -14.97 dB the gain drops to
            // 0.02 instead of the 0.18 that -15 dB would give. The left/right unit is left out
            // because its harmonics stage is not used.
            mid.setHarmonicsGain(n < 0.001f ? 0.02f : dbToGain(v));
            side.setHarmonicsGain(n < 0.001f ? 0.02f : dbToGain(v));
            break;
        case oversampling:
            // The factor has to be set first, since updateRates then prepares the units and meters
            // for the new processing rate.
            frame.slices.setFactor(CompressorFrame::factorOf(v));
            updateRates();
            break;
        case timeConstantModifier:
            // Turns the knob into a factor of two octaves either way: -1 gives 0.25, 0 gives 1 and
            // +1 gives 4.
            for (auto& unit : units)
                unit.setTimeConstantModifier(std::pow(2.0f, 2.0f * v));
            break;
        default:
            break;
    }
}

// Solo works as an extra scale on the mid and side gain glides. The left/right unit gets none, so
// solo does nothing in that mode.
void DynamicsLeveler::updateSolo() noexcept
{
    units[midUnit].gainGlide().setScaleA(solo.midGain());
    units[sideUnit].gainGlide().setScaleA(solo.sideGain());
}

void DynamicsLeveler::process(SampleBlock* outputs, const SampleBlock* inputs,
                              int sideChainCount) noexcept
{
    beginBlock();

    // The glides step before the test of active, so they keep moving while the block is bypassed.
    const float gIn = inLevelGain.step();
    const float o = outputGain.step();
    const float p = parallelMix.step();

    if (active == 0)
    {
        frame.bypass(outputs, inputs);
        return;
    }

    frame.process(outputs, inputs, sideChainCount, gIn,
                  [this](SampleBlock* out, const SampleBlock* in, int numSide)
                  { processCore(out, in, numSide); });

    for (int c = 0; c < frame.numChannels(); ++c)
    {
        // The dry signal comes from the frame's scaled input, because outputs may be the inputs
        // and is already overwritten. It carries the input level but no harmonics, and is delayed
        // to line up with the oversampled wet signal.
        blockCopy(dry, frame.scaledInput(c));
        frame.slices.delayWhenOversampling(c, dry);
        for (int i = 0; i < blockSize; ++i)
            outputs[c].data[i] = dry.data[i] * (1.0f - p) * o + outputs[c].data[i] * p * o;
    }
    frame.channels.fanOut(outputs);
}

void DynamicsLeveler::processCore(SampleBlock* outputs, const SampleBlock* inputs,
                                  int sideChainCount) noexcept
{
    const int numMain = frame.numChannels();

    // Units 1 and 2 hold the harmonics stages of channels 0 and 1 in every mode.
    for (int c = 0; c < numMain; ++c)
        blockCopy(coreInputs[c], inputs[c]);
    // Saturation works in place, hence the copies of the const inputs. The side-chain blocks are
    // copied afterwards and stay unsaturated.
    if (numMain == 2)
        LevelerUnit::saturateTwo(units[midUnit], coreInputs[0], units[midUnit + 1], coreInputs[1]);
    else
        units[midUnit].saturate(coreInputs[0]);
    for (int k = numMain; k < numMain + sideChainCount; ++k)
        blockCopy(coreInputs[k], inputs[k]);

    if (runsMidSide())
    {
        processMidSide(outputs, sideChainCount, coreInputs + numMain);
        return;
    }

    // These readings are taken after the harmonics stage but before the gain cell.
    for (int c = 0; c < numMain; ++c)
        frame.meters.take(LevelMeterSet::inputLeft + c, coreInputs[c]);

    units[leftRightUnit].process(outputs, coreInputs, sideChainCount);

    for (int c = 0; c < numMain; ++c)
        frame.meters.take(LevelMeterSet::outputLeft + c, outputs[c]);
}

void DynamicsLeveler::processMidSide(SampleBlock* outputs, int sideChainCount,
                                     const SampleBlock* sideChain) noexcept
{
    // The side runs at four times the half difference and is scaled back after the cell.
    SampleBlock& mid = midPair[0];
    SampleBlock& side = sidePair[0];
    for (int i = 0; i < blockSize; ++i)
    {
        // With left 0.5 and right 0.25, mid is 0.375 and side 0.5. The later factor 0.25 makes the
        // side 0.125, and sum and difference return 0.5 and 0.25. The side input meter sees the
        // raised signal, the side output meter the restored one.
        mid.data[i] = (coreInputs[0].data[i] + coreInputs[1].data[i]) * 0.5f;
        side.data[i] = (coreInputs[0].data[i] - coreInputs[1].data[i]) * 2.0f;
    }
    frame.meters.take(LevelMeterSet::inputLeft, mid);
    frame.meters.take(LevelMeterSet::inputRight, side);

    // Fills the second block of each pair; the factor 2 matches the one on the side signal, so the
    // detector sees the same scale.
    CompressorFrame::formSideChain(midPair[1], sidePair[1], sideChain, sideChainCount, 2.0f);

    // After encoding, each unit has one detector block of its own, whether one or two side-chain
    // blocks came in.
    const int flag = sideChainCount > 0 ? 1 : 0;
    units[midUnit].process(&midResult, midPair, flag);
    units[sideUnit].process(&sideResult, sidePair, flag);
    blockScaleInPlace(sideResult.data, 0.25f);

    frame.meters.take(LevelMeterSet::outputLeft, midResult);
    frame.meters.take(LevelMeterSet::outputRight, sideResult);
    blockAdd(outputs[0].data, midResult.data, sideResult.data);
    blockSubtract(outputs[1].data, midResult.data, sideResult.data);
}

float DynamicsLeveler::getMeter(int index) noexcept
{
    const bool midSide = frame.describesMidSide();

    switch (index)
    {
        case gainReductionMeter:
            return units[midSide ? midUnit : leftRightUnit].takeGainReductionDb();
        case sideGainReductionMeter:
            return midSide ? units[sideUnit].takeGainReductionDb() : 0.0f;
        case inputMeter:
        case sideInputMeter:
        case outputMeter:
        case sideOutputMeter:
            return levelMeterDb(index);
        case harmonicsMeter:
            // Harmonics do not depend on the mode, unlike gain reduction, because the mid and side
            // units saturate the channels in both.
            return harmonicsDb(units[midUnit]);
        case secondHarmonicsMeter:
            return harmonicsDb(units[sideUnit]);
        default:
            return 0.0f;
    }
}
