/*
 * Passes one or two channels through a chain of filters and clippers, then feeds a little of each
 * channel into the other. Controls are collected at the start of process; those that alter a
 * design set a flag, and one updateFilters call then redesigns the stages from the model, mix
 * level, tolerance row and bus mode. The sections' sample rates must be set before that call,
 * which is why prepare sets them first. Gains move through trimGlide and mixGlide, stepped once
 * per block, and the meters take the signal between the sag and the drive stage.
 */
#include "dsp/models/colouring/DeskColourDSP.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/common/PreparedSampleRate.h"

#include <algorithm>
#include <cmath>

namespace
{
using PD = ParameterDescriptor;
constexpr int blockSize = SampleBlock::numSamples;
constexpr float pi = 3.14159265f;
// The coefficients do not follow the real rate, so the corner does: at 88.2 kHz the same design
// acts at about 6 Hz.
constexpr float sagRate = 44100.0f; // the sag's 3 Hz lowpass is designed for this rate always
constexpr float sagLimit = 0.35f;
constexpr float crosstalkSeconds = 0.002f;
constexpr float crosstalkEcho = 0.4f;

// Component tolerance sets: instance n detunes the first channel by row n, the second by n + 1.
constexpr float toleranceTable[17][4] = {
    {1.0f, 1.0f, 1.0f, 1.0f},
    {1.01f, 0.99f, 1.04f, 1.02f},
    {0.96f, 0.98f, 1.02f, 1.01f},
    {0.9634f, 0.9721f, 0.9844f, 1.0179f},
    {0.9628f, 0.9653f, 1.0146f, 0.9856f},
    {1.0274f, 0.9857f, 0.964f, 0.9876f},
    {0.9624f, 0.9794f, 1.0372f, 1.027f},
    {0.9634f, 0.9805f, 1.0049f, 1.0305f},
    {1.0012f, 1.0086f, 1.0095f, 1.0001f},
    {0.976f, 0.9876f, 0.9788f, 0.9632f},
    {1.0286f, 1.0263f, 0.9764f, 1.0128f},
    {1.0063f, 0.9835f, 1.0251f, 0.9932f},
    {0.9667f, 1.0375f, 1.0008f, 1.0221f},
    {0.9766f, 1.0178f, 1.0044f, 0.9799f},
    {0.9632f, 1.0363f, 0.9883f, 1.0196f},
    {0.9875f, 1.0322f, 0.9833f, 0.9995f},
    {1.0371f, 0.9741f, 0.9796f, 0.9841f},
};

/** The console model's fixed settings. */
struct ConsoleSettings
{
    float sagAmount;
    float emphasisHz, emphasisGain; ///< 0 Hz: no emphasis
    float driveCeiling;             ///< over c
    float ceiling, ceilingKnee;
    float crosstalkHighpassHz;
    float crosstalkBus, crosstalkChannel; ///< linear gains
};

// One row per "Console model" value, 0 to 2. The first has an emphasis corner of 0 Hz and so runs
// without emphasis. The crosstalk gains are linear: 0.001 is -60 dB.
constexpr ConsoleSettings consoleSettings[3] = {
    {4.0f, 0.0f, 1.0f, 3.4f, 1.52f, 1.42f, 100.0f, 0.0019952620f, 0.00025118870f},
    {1.0f, 2700.0f, 2.0f, 2.4f, 1.42f, 1.32f, 4000.0f, 0.015848933f, 0.001f},
    {8.0f, 3700.0f, 1.3f, 2.8f, 1.42f, 1.32f, 1500.0f, 0.031622775f, 0.0019952620f},
};

float dbToGain(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}
} // namespace

const ParameterDescriptor DeskColourDSP::parameterTable[numParameters] = {
    {PD::integer, 0.0f, 2.0f, 0, "Console model", nullptr},
    {PD::linear, -6.0f, 6.0f, 0, "Input Trim", "dB"},
    {PD::linear, -6.0f, 6.0f, 0, "Mix Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Tolerance On/Off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "VU/PPM", nullptr},
    {PD::integer, 0.0f, 15.0f, 0, "Instance count", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Channel/Bus", nullptr},
    {PD::linear, -36.0f, 0.0f, 0, "Meter calibration", "dB"},
    {PD::linear, 0.0f, 24.0f, 0, "Fondo scala meter", "dB"},
};

DeskColourDSP::DeskColourDSP() : TableModel(parameterTable, numParameters, chainKind)
{
    // The sag limiter's shape depends on no control, so it is set once here and updateFilters
    // leaves it alone.
    sagLimiter.setShape(Clipper::hardClip, sagLimit, -sagLimit, sagLimit, -sagLimit);
    prepare(2, 2, 1.0f);
    reset();
}

void DeskColourDSP::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        // The biquads and the first-order sections are different types, so they need a loop each.
        // Designs and gain glides are left as they are.
        for (auto* sections : {sagLowpass, presenceFilter, toneFilter})
            sections[c].clearHistory();
        for (auto* sections : {highpassA, highpassB, preEmphasis, deEmphasis, crosstalkHighpass})
            sections[c].clearHistory();
        crosstalkLines[c].clear();
    }
    meters.reset();
}

void DeskColourDSP::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    channels.set(numInputs, std::max(numInputs, numOutputs));
    sampleRate = preparedSampleRate(newSampleRate, sampleRate);

    for (int c = 0; c < 2; ++c)
    {
        sagLowpass[c].sampleRate = sagRate;
        presenceFilter[c].sampleRate = toneFilter[c].sampleRate = sampleRate;
        for (auto* sections : {highpassA, highpassB, preEmphasis, deEmphasis, crosstalkHighpass})
            sections[c].sampleRate = sampleRate;
    }
    meters.setSampleRate(sampleRate);

    // The lines hold the crosstalk's echo at any rate the model runs at.
    crosstalkDelay = static_cast<int>(sampleRate * crosstalkSeconds);
    // A block is written before it is read back, so a line must hold the delay plus one block. At
    // 44.1 kHz the delay is 0.002 * 44100, cut to 88 samples, and the floor of 1024 decides the
    // length.
    for (auto& line : crosstalkLines)
    {
        line.setLength(std::max(1024, crosstalkDelay + blockSize));
        if (line.ready == 0)
            line.clear();
    }

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    applyControls(controls.takeChanged());
    // This runs even if applyControls has just redesigned the filters, because the sample rate may
    // have changed without any control changing. currentModel starts at -1, which becomes model 0
    // here.
    updateFilters(std::max(currentModel, 0));
}

void DeskColourDSP::takeParameter(int index, float value, float) noexcept
{
    controls.store(index, value);
}

// Settings are gathered first and the filters redesigned once at the end, however many controls
// changed together. An unchanged console model does not ask for a redesign.
void DeskColourDSP::applyControls(uint32_t changed) noexcept
{
    if (changed == 0)
        return;

    const auto has = [changed](int row)
    { return PendingControls<numParameters>::has(changed, row); };
    const auto value = [this](int row) { return controls.load(row); };
    // The value is cut to a whole number and held within its row's range, because it may serve as
    // a table index: a console model of 7 becomes 2, the last row of consoleSettings.
    const auto position = [this](int row)
    {
        return std::clamp(static_cast<int>(controls.load(row)),
                          static_cast<int>(parameterTable[row].minimum),
                          static_cast<int>(parameterTable[row].maximum));
    };

    int model = currentModel;
    bool redesign = false;

    if (has(consoleModel) && position(consoleModel) != currentModel)
    {
        model = position(consoleModel);
        redesign = true;
    }
    if (has(inputTrim))
        trimGlide.setTargetDb(value(inputTrim));
    // Besides gliding as a gain, the mix level enters the drive ceiling and the presence filter,
    // so unlike the input trim it needs a redesign.
    if (has(mixLevel))
    {
        mixLevelDb = value(mixLevel);
        mixGlide.setTargetDb(mixLevelDb);
        redesign = true;
    }
    if (has(tolerance))
    {
        toleranceOn = value(tolerance) > 0.5f;
        redesign = true;
    }
    if (has(instanceCount))
    {
        instance = position(instanceCount);
        redesign = true;
    }
    if (has(power))
        powerSetting = position(power);
    // The mode selects the crosstalk gain, which updateFilters works out.
    if (has(channelOrBus))
    {
        busMode = position(channelOrBus);
        redesign = true;
    }

    if (has(meterMode))
        meters.setMode(value(meterMode));
    if (has(meterCalibration))
        meters.setCalibrationDb(value(meterCalibration));
    if (has(meterFullScale))
        meters.setFullScaleDb(value(meterFullScale));

    if (redesign)
        updateFilters(std::max(model, 0));
}

// With tolerance off, the four factors are 1. Otherwise instance 0 gives the first channel row 0,
// also four ones, and the second channel row 1. The highest instance, 15, reaches row 16, the last
// of the 17.
DeskColourDSP::Tolerances DeskColourDSP::tolerancesOf(int channel) const noexcept
{
    if (!toleranceOn)
        return {};

    const auto& row = toleranceTable[instance + channel];
    return {row[0], row[1], row[2], row[3]};
}

void DeskColourDSP::updateFilters(int model) noexcept
{
    const float b = dbToGain(mixLevelDb);
    const float c = dbToGain(1.6f * mixLevelDb + 3.6f);
    const auto& settings = consoleSettings[model];
    currentModel = model;
    sagAmount = settings.sagAmount;
    // A higher mix level lowers the ceiling. For model 0, 0 dB makes c 3.6 dB or 1.514 and the
    // ceiling 3.4 / 1.514 = 2.25; at 6 dB, c is 13.2 dB or 4.57 and the ceiling 0.74. Positive
    // samples bend from 0 upwards, negative ones not before -8, which makes the stage asymmetric.
    driveClipper.setShape(Clipper::sineKnee, settings.driveCeiling / c, -10.0f, 0.0f, -8.0f);

    // Above the limit the prewarp's tangent would pass infinity.
    const float presenceHzLimit = presenceLimit * sampleRate;

    for (int k = 0; k < 2; ++k)
    {
        const auto t = tolerancesOf(k);
        sagLowpass[k].setLowpass(3.0f, 1.0f);

        if (settings.emphasisHz > 0.0f)
        {
            // The two shelves have reciprocal gains and stand on either side of the clippers, so
            // the highs are boosted before clipping and brought back afterwards. Both use the same
            // t.p and t.q; detuning one alone would spoil the match.
            preEmphasis[k].setHighShelf(settings.emphasisHz * t.p, settings.emphasisGain * t.q);
            deEmphasis[k].setHighShelf(settings.emphasisHz * t.p,
                                       1.0f / (settings.emphasisGain * t.q));
        }
        else
        {
            preEmphasis[k].setPassThrough();
            deEmphasis[k].setPassThrough();
        }

        // Tolerance moves the positive ceiling only; the negative ceiling and both knees stay the
        // same for the two channels.
        ceilingClippers[k].setShape(Clipper::hardClip, settings.ceiling * t.r, -settings.ceiling,
                                    settings.ceilingKnee, -settings.ceilingKnee);
        highpassA[k].setHighpass(13.0f);
        highpassB[k].copyDesignFrom(highpassA[k]);

        if (model == 0)
            toneFilter[k].setShelfPair(150.0f, 1.0351422f, 3000.0f, 0.9332543f);
        else if (model == 1)
            toneFilter[k].setPeak(0.7f * t.r, 4000.0f * t.s, 0.4f * t.q);
        else
            toneFilter[k].setPassThrough();

        crosstalkHighpass[k].setHighpass(settings.crosstalkHighpassHz * t.q);

        // The gain follows how far q is from 1. With q = 0.99, p = 1.01 and a mix level of 0 dB it
        // is -0.8 dB, and the shelf branch makes that -2 dB. With q = 0.98 and p = 0.96 it is -1.6
        // dB, and the peak branch makes that -0.96 dB.
        const float gainDb = 80.0f * b * (t.q - 1.0f);
        const float f = std::min(19500.0f * t.r, presenceHzLimit);
        // At 44.1 kHz a corner of 19500 Hz is prewarped to about 76.4 kHz. At 32 kHz the limit
        // steps in first and holds f at 15680 Hz.
        const float prewarped = sampleRate / pi * std::tan(pi * f / sampleRate);
        if (t.p >= 1.0f)
            presenceFilter[k].setHighShelf(gainDb < 0.0f ? 2.5f * gainDb : gainDb, prewarped, 1.0f,
                                           1.0f);
        else
            presenceFilter[k].setPeak(gainDb < 0.0f ? 0.6f * gainDb : gainDb, prewarped, 2.0f);
    }

    crosstalkGain =
        tolerancesOf(0).r * (busMode == 1 ? settings.crosstalkBus : settings.crosstalkChannel);
}

void DeskColourDSP::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    applyControls(controls.takeChanged());

    meters.applyRequestedDecay();

    // The glides are stepped before the power test, so they keep moving while the model is off.
    const float trim = trimGlide.step();
    const float mix = mixGlide.step();

    if (powerSetting == 0)
    {
        meters.idle(channels.numInputs);
        channels.bypass(outputs, inputs, nullptr, false);
        return;
    }

    // A channel strip takes its trim plus a fifth of the mix level in dB; a bus takes neither,
    // though mix still scales its sag.
    const float gain = busMode == 1 ? 1.0f : trim * std::pow(mix, 0.2f);

    for (int c = 0; c < channels.numInputs; ++c)
        colourChannel(c, outputs[c], inputs[c], gain, mix);

    if (channels.numInputs >= 2 && crosstalkGain > 0.0f)
        addCrosstalk(outputs);

    channels.fanOut(outputs);
}

void DeskColourDSP::colourChannel(int c, SampleBlock& out, const SampleBlock& in, float gain,
                                  float mix) noexcept
{
    // The low-frequency sag: the input less its clipped, scaled 3 Hz content. The input is
    // copied first, so that an owner may pass the same blocks as inputs and outputs.
    blockCopy(dry, in);
    sagLowpass[c].processBlockTo(out.data, dry.data);
    // For model 0 with mix at 1, low content of 0.05 becomes a correction of -0.2, while 0.2 would
    // give -0.8 and is held at -0.35. Clipping has to follow the scaling for that bound to hold.
    blockScaleInPlace(out.data, -sagAmount * mix);
    sagLimiter.process(out.data, blockSize);
    blockAddInPlace(out.data, dry.data);
    blockScaleInPlace(out.data, gain);

    meters.take(c, out.data);

    preEmphasis[c].processBlock(out.data);
    driveClipper.process(out.data, blockSize);
    toneFilter[c].processBlock(out.data);
    presenceFilter[c].processBlock(out.data);
    ceilingClippers[c].process(out.data, blockSize);
    highpassA[c].processBlock(out.data);
    highpassB[c].processBlock(out.data);
    deEmphasis[c].processBlock(out.data);
}

void DeskColourDSP::addCrosstalk(SampleBlock* outputs) noexcept
{
    // Both taps are taken from the finished channels before either takes the other's.
    for (int c = 0; c < 2; ++c)
    {
        crosstalkHighpass[c].processBlockTo(crosstalkBlocks[c].data, outputs[c].data);
        blockScaleInPlace(crosstalkBlocks[c].data, -crosstalkGain);
    }

    for (int c = 0; c < 2; ++c)
    {
        auto& out = outputs[c];
        const auto& tap = crosstalkBlocks[1 - c];
        auto& line = crosstalkLines[c];
        blockAddInPlace(out.data, tap.data);
        // The line receives the tap already inverted and scaled, so the echo is 0.4 of the direct
        // crosstalk, 2 ms later. Writing comes first because the read is measured back from the
        // block just written.
        line.writeBlock(tap.data);
        line.readBlockAddScaled(out.data, crosstalkDelay, crosstalkEcho);
    }
}

float DeskColourDSP::getMeter(int index) noexcept
{
    return meters.channelDb(channels.numInputs, index, 0.0f, silentMeterDb);
}

void DeskColourDSP::decayForSilence(int milliseconds) noexcept
{
    meters.requestDecay(milliseconds);
}
