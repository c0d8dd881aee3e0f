/*
 * Compresses a block by driving it into a unit with an input gain and scaling it back with an
 * output gain, either linked left/right or as mid and side. process takes over pending parameters,
 * steps the master input glide and lets the frame call processCore, which also does the parallel
 * mix, so wet and dry pass through the same oversampling. Parameter changes that affect the rates
 * or the mode only set a flag, and controlsApplied then does one update. The dry path has its own
 * copies of the output gains, because it does not run through the units.
 */
#include "dsp/models/compressors/InputDriveCompr.h"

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

// The unit reports a linear gain, so 0.5 reads about -6 dB and 1 reads 0 dB.
float gainReductionDb(DriveCompressorUnit& unit) noexcept
{
    return 20.0f * std::log10(unit.takeGainReduction());
}

// Uses 7 per decade instead of the usual 20: a level of 0.1 reads -7.
float harmonicsDb(DriveCompressorUnit& unit) noexcept
{
    return 7.0f * std::log10(unit.takeHarmonicsLevel());
}
} // namespace

// levelMeterDb receives the index from getMeter as it is, so the level meters cannot move within
// the enum.
static_assert(InputDriveCompr::inputMeter == 2 && InputDriveCompr::sideOutputMeter == 5,
              "the level meters in the layout levelMeterDb reads");

// Rows must match the order of Param, which applyControl and applyUnitControl use to choose their
// cases.
const ParameterDescriptor InputDriveCompr::parameterTable[numParameters] = {
    {PD::linearWithOff, -48.0f, 0.0f, 0, "Input", "dB"},
    {PD::linearWithOff, -36.0f, 12.0f, 0, "Output", "dB"},
    {PD::linear, 0.0f, 7.0f, 0, "Attack", ""},
    {PD::linear, 0.0f, 7.0f, 0, "Release", ""},
    {PD::integer, 0.0f, 4.0f, 0, "Ratio", ""},
    {PD::linear, -48.0f, 0.0f, 0, "Side Input", "dB"},
    {PD::linear, -36.0f, 12.0f, 0, "Side Output", "dB"},
    {PD::linear, 0.0f, 7.0f, 0, "Side Attack", ""},
    {PD::linear, 0.0f, 7.0f, 0, "Side Release", ""},
    {PD::integer, 0.0f, 4.0f, 0, "Side Ratio", ""},
    {PD::integer, 0.0f, 1.0f, 0, "Mode", ""},
    {PD::linear, 0.0f, 100.0f, 0, "Parallel", "%"},
    {PD::linear, -36.0f, 0.0f, 0, "Meter calibration", "dB"},
    {PD::linear, 0.0f, 24.0f, 0, "Fondo scala meter", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Mid Solo", ""},
    {PD::integer, 0.0f, 1.0f, 0, "Side Solo", ""},
    {PD::integer, 0.0f, 2.0f, 0, "Revision", ""},
    {PD::linear, -15.0f, 15.0f, 0, "Master In Level", "dB"},
    {PD::linear, -15.0f, 15.0f, 0, "Master Output", "dB"},
    {PD::linear, -15.0f, 15.0f, 0, "Harmonics", nullptr},
    {PD::linear, 0.0f, 15.0f, 0, "LF Sens", "dB"},
    {PD::integer, 0.0f, 2.0f, 0, "Oversampling", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Out level post-parallel", nullptr},
};

InputDriveCompr::InputDriveCompr()
    : CompressorModel(parameterTable, oversampling,
                      {meterCalibration, meterFullScale, midSolo, sideSolo})
{
    prepare(2, 2, 44100.0f);
    reset();
}

// Resets the units and the oversampling slices, not the glides or the dry gains.
void InputDriveCompr::reset() noexcept
{
    for (auto& unit : units)
        unit.reset();
    frame.slices.reset();
}

void InputDriveCompr::updateRates() noexcept
{
    prepareUnits(units);
    frame.meters.setSampleRate(frame.processingRate());
    // This is where a mode change reaches getMeter, which is why applyControl requests a rate
    // update for it.
    frame.publish(runsMidSide());
}

void InputDriveCompr::applyControl(int index, float v, float n) noexcept
{
    switch (index)
    {
        case mode:
            // Adding to the flag keeps a request that an oversampling change has already made in
            // the same batch; a plain assignment could erase it.
            ratesChanged |= midSideOn != (v > 0.5f);
            midSideOn = v > 0.5f;
            break;
        case parallel:
            parallelMix.jumpTo(n);
            break;
        case masterIn:
            masterInGain.setValueDb(v);
            break;
        case masterOutput:
            masterOutGain.setValueDb(v);
            break;
        case oversampling:
            // The factor changes at once, but the units and meters get the new rate only in
            // controlsApplied.
            frame.slices.setFactor(CompressorFrame::factorOf(v));
            ratesChanged = true;
            break;
        case outLevelPostParallel:
            dryBypassesOutput = v > 0.5f;
            break;
        default:
            applyUnitControl(index, v, n);
            break;
    }
}

// Carries out the update that applyControl asked for. A mode and an oversampling change arriving
// together cost one pass, and clearing the flag keeps later calls cheap.
void InputDriveCompr::controlsApplied() noexcept
{
    if (ratesChanged)
        updateRates();
    ratesChanged = false;
}

// Sets the unit knobs. Main rows go to the left/right and mid units, side rows to the side unit,
// and the revision, harmonics and low-frequency rows to all three.
void InputDriveCompr::applyUnitControl(int index, float v, float n) noexcept
{
    auto& lr = units[leftRightUnit];
    auto& mid = units[midUnit];
    auto& side = units[sideUnit];

    switch (index)
    {
        case input:
        {
            // The floor keeps a value far below the knob's range finite: -100 dB plus 24 is -76
            // dB, a gain of about 0.00016.
            const float dB = std::max(v, -100.0f);
            lr.inputGain.setValue(dbToGain(dB + 24.0f));
            mid.inputGain.setValue(dbToGain(dB + 24.0f));
            // The meters see the block before inputGain, so they get their own gain, 2 dB below
            // the unit's: at -24 dB the unit runs at 0 dB and the meter at -2 dB.
            frame.meters.setInputGain(LevelMeterSet::inputLeft, dbToGain(dB + 22.0f));
            break;
        }
        case output:
            lr.outputGain.setValue(dbToGain(v));
            mid.outputGain.setValue(dbToGain(v));
            // Keeps the output level for the dry share, which processMidSide and processLeftRight
            // scale themselves.
            dryOutputGain = dbToGain(v);
            break;
        case attack:
            lr.setAttackPosition(n);
            mid.setAttackPosition(n);
            break;
        case release:
            lr.setReleasePosition(n);
            mid.setReleasePosition(n);
            break;
        case ratio:
            lr.setRatio(static_cast<int>(v));
            mid.setRatio(static_cast<int>(v));
            break;
        case sideInput:
            // The side is driven 6 dB harder than the mid, and its output offset of -6 dB takes
            // that back. The dry side never gets the extra drive, so its gain uses v without the
            // offset.
            side.inputGain.setValue(dbToGain(v + 30.0f));
            frame.meters.setInputGain(LevelMeterSet::inputRight, dbToGain(v + 22.0f));
            break;
        case sideOutput:
            side.outputGain.setValue(dbToGain(v - 6.0f));
            drySideOutputGain = dbToGain(v);
            break;
        case sideAttack:
            side.setAttackPosition(n);
            break;
        case sideRelease:
            side.setReleasePosition(n);
            break;
        case sideRatio:
            side.setRatio(static_cast<int>(v));
            break;
        case revision:
            for (auto& unit : units)
                unit.setRevision(static_cast<int>(v));
            break;
        case harmonics:
        {
            // The bottom of the range switches to a fixed 0.001. Elsewhere the knob counts for 70
            // %, so +15 dB gives 10.5 dB, a gain of about 3.35.
            const float gain = n < 0.001f ? 0.001f : dbToGain(0.7f * v);
            for (auto& unit : units)
                unit.setHarmonicsGain(gain);
            break;
        }
        case lfSens:
            for (auto& unit : units)
                unit.setLfSensDb(v);
            break;
        default:
            break;
    }
}

// Solo is a scale on the output gains of the mid and side units; left/right mode is unaffected.
void InputDriveCompr::updateSolo() noexcept
{
    units[midUnit].outputGain.setScaleA(solo.midGain());
    units[sideUnit].outputGain.setScaleA(solo.sideGain());
}

void InputDriveCompr::process(SampleBlock* outputs, const SampleBlock* inputs,
                              int sideChainCount) noexcept
{
    beginBlock();

    // Steps before the test of active, so this glide also moves during bypass, unlike the two in
    // processCore.
    const float gIn = masterInGain.step();

    if (active == 0)
    {
        frame.bypass(outputs, inputs);
        return;
    }

    frame.process(outputs, inputs, sideChainCount, gIn,
                  [this](SampleBlock* out, const SampleBlock* in, int numSide)
                  { processCore(out, in, numSide); });
    frame.channels.fanOut(outputs);
}

void InputDriveCompr::processCore(SampleBlock* outputs, const SampleBlock* inputs,
                                  int sideChainCount) noexcept
{
    // These glides advance per call of processCore. Both gains include the master output: a
    // parallel share of 0.8 and a master gain of 0.5 give 0.4 wet and 0.1 dry.
    const float m = masterOutGain.step();
    const float p = parallelMix.step();
    const float wet = p * m;
    const float dry = (1.0f - p) * m;

    if (runsMidSide())
        processMidSide(outputs, inputs, sideChainCount, wet, dry);
    else
        processLeftRight(outputs, inputs, sideChainCount, wet, dry);
}

void InputDriveCompr::processMidSide(SampleBlock* outputs, const SampleBlock* inputs,
                                     int sideChainCount, float wet, float dry) noexcept
{
    SampleBlock& mid = midPair[0];
    SampleBlock& side = sidePair[0];

    for (int i = 0; i < blockSize; ++i)
    {
        // Half sum and half difference, so a plain sum and difference at the end restore left and
        // right.
        mid.data[i] = (inputs[0].data[i] + inputs[1].data[i]) * 0.5f;
        side.data[i] = (inputs[0].data[i] - inputs[1].data[i]) * 0.5f;
    }
    frame.meters.take(LevelMeterSet::inputLeft, mid);
    frame.meters.take(LevelMeterSet::inputRight, side);

    // The factor 0.5 gives the side detector the same scale as the side signal above.
    CompressorFrame::formSideChain(midPair[1], sidePair[1], inputs + 2, sideChainCount, 0.5f);

    const int flag = sideChainCount > 0 ? 1 : 0;
    // Results go to separate blocks because the first block of each pair is needed again as the
    // dry signal.
    units[midUnit].process(&wetMid, midPair, flag);
    units[sideUnit].process(&wetSide, sidePair, flag);

    // With the post-parallel switch off, the dry share follows the output knob like the wet one;
    // with it on, the knob leaves the dry share alone. At a dry gain of 0.5 and an output gain of
    // 0.5, that is 0.25 against 0.5.
    const float midDry = dry * (dryBypassesOutput ? 1.0f : dryOutputGain);
    const float sideDry = dry * (dryBypassesOutput ? 1.0f : drySideOutputGain);
    for (int i = 0; i < blockSize; ++i)
    {
        wetMid.data[i] = wetMid.data[i] * wet + mid.data[i] * midDry;
        wetSide.data[i] = wetSide.data[i] * wet + side.data[i] * sideDry;
    }
    frame.meters.take(LevelMeterSet::outputLeft, wetMid);
    frame.meters.take(LevelMeterSet::outputRight, wetSide);

    blockAdd(outputs[0].data, wetMid.data, wetSide.data);
    blockSubtract(outputs[1].data, wetMid.data, wetSide.data);
}

void InputDriveCompr::processLeftRight(SampleBlock* outputs, const SampleBlock* inputs,
                                       int sideChainCount, float wet, float dry) noexcept
{
    const int numMain = frame.numChannels();

    for (int c = 0; c < numMain; ++c)
        frame.meters.take(LevelMeterSet::inputLeft + c, inputs[c]);

    // inputs already holds the main blocks followed by the side chain, so it can be passed on as
    // it is. It is read again below for the dry share, so outputs must not overlap it.
    units[leftRightUnit].process(outputs, inputs, sideChainCount);

    const float dryShare = dry * (dryBypassesOutput ? 1.0f : dryOutputGain);
    for (int c = 0; c < numMain; ++c)
    {
        for (int i = 0; i < blockSize; ++i)
            outputs[c].data[i] = outputs[c].data[i] * wet + inputs[c].data[i] * dryShare;
        // Taken after the mix, so the reading includes the dry share and the master output.
        frame.meters.take(LevelMeterSet::outputLeft + c, outputs[c]);
    }
}

float InputDriveCompr::getMeter(int index) noexcept
{
    // Uses the published mode, because midSideOn belongs to the audio thread.
    const bool midSide = frame.describesMidSide();

    switch (index)
    {
        case gainReductionMeter:
            return gainReductionDb(units[midSide ? midUnit : leftRightUnit]);
        case sideGainReductionMeter:
            return midSide ? gainReductionDb(units[sideUnit]) : 0.0f;
        case inputMeter:
        case sideInputMeter:
        case outputMeter:
        case sideOutputMeter:
            return levelMeterDb(index);
        case harmonicsMeter:
            // Each unit has its own harmonics reading here, so the meter follows the mode just as
            // gain reduction does, and the side reads 0 in left/right mode.
            return harmonicsDb(units[midSide ? midUnit : leftRightUnit]);
        case sideHarmonicsMeter:
            return midSide ? harmonicsDb(units[sideUnit]) : 0.0f;
        default:
            return 0.0f;
    }
}
