/*
 * Runs the strip's signal chain one block at a time and turns its state into meter and display
 * values. A row value enters through setParameter and goes one of three ways: power and solo rows
 * become a bit mask, the two space rows go to the convolver loader, and the other rows wait in
 * controls. process collects the waiting values, the mask and the oversampling factor before it
 * touches a sample, then hands the block to processActive. There the signal moves back and forth
 * between the buffers out and work, so each step must leave it where the next one reads it. Peaks
 * and readings gathered on the way are picked up by getMeter, while getDisplayData draws from a
 * separate copy of the equaliser's settings.
 */
#include "dsp/models/strip/VoiceStripDSP.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/common/PreparedSampleRate.h"
#include "dsp/models/common/TableParameter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
using PD = ParameterDescriptor;
using Blend = CompanderBlend::Param;
using Echo = MultiHeadDelay::Param;

// The signal is raised by this factor (about 3.5 dB) before the compressor and lowered by
// compressorMakeUp after it. The two must stay reciprocal, or switching the compressor on would
// shift the level even when it reduces nothing.
constexpr float compressorDrive = 1.5f;
constexpr float compressorMakeUp = 0.6666667f;
// The curve runs from 22 Hz up to 22 * 909.0909 = 20000 Hz, the same top frequency the analyser is
// created with.
constexpr float curveLowestHz = 22.0f;
constexpr float curveSpan = 909.0909f; // the curve's top over its bottom frequency
// The natural logarithm of curveSpan. It has to change together with curveSpan, since one
// conversion in getDisplayData uses the logarithm and the opposite one uses the span itself.
constexpr float curveSpanLog = 6.812445f;

// What one position of the enhancer model row stands for: three rows of the embedded compander,
// written together by applyControl.
struct EnhancerSetting
{
    float model, vocalMod, compression;
};

// Indexed by the enhancer model 0..4. Models 1, 3 and 4 differ only in compression (50, 20 and
// 80); model 2 is the one that selects the compander's other model.
constexpr EnhancerSetting enhancerSettings[5] = {
    {0, 0, 50}, {0, 1, 50}, {1, 0, 50}, {0, 1, 20}, {0, 1, 80}};

/** The bands a power or solo row switches, by row; -1 for other rows. */
int bandOfSwitch(int index) noexcept
{
    using P = VoiceStripDSP::Param;
    // The results are the values of the Band enumerators written as plain numbers, so a change to
    // the order of Band must be repeated here.
    switch (index)
    {
        case P::micPrePower:
        case P::micPreSolo:
            return 0;
        case P::tapePower:
        case P::tapeSolo:
            return 1;
        case P::enhancerPower:
        case P::enhancerSolo:
            return 2;
        case P::multibandPower:
        case P::multibandSolo:
            return 3;
        case P::comprPower:
        case P::comprSolo:
            return 4;
        case P::eqPower:
        case P::eqSolo:
            return 5;
        case P::spacePower:
        case P::spaceSolo:
            return 6;
        case P::delayPower:
        case P::delaySolo:
            return 7;
        case P::limiterPower:
        case P::limiterSolo:
            return 8;
        default:
            return -1;
    }
}

// Tells the two kinds of switch apart once bandOfSwitch has found a band. A row outside the
// switches also gives false, so false alone does not mean a power row.
bool isSoloRow(int index) noexcept
{
    using P = VoiceStripDSP::Param;
    return index == P::micPreSolo || index == P::tapeSolo || index == P::enhancerSolo ||
           index == P::multibandSolo || index == P::comprSolo || index == P::eqSolo ||
           index == P::spaceSolo || index == P::delaySolo || index == P::limiterSolo;
}

// Relies on the rows from eqModel to eqHighFreq being neighbours in Param; eqHpfOn sits apart near
// the end and is tested by itself. eqLevel lies just past the range, so the output level does not
// move the drawn curve.
bool changesCurve(int index) noexcept
{
    using P = VoiceStripDSP::Param;
    return (index >= P::eqModel && index <= P::eqHighFreq) || index == P::eqHpfOn;
}

// Maps the oversampling row 0, 1, 2 to the factors 1, 2, 4. The clamp keeps the shift within that
// range whatever value arrives.
int factorOf(float oversamplingValue) noexcept
{
    const int v = std::clamp(static_cast<int>(oversamplingValue), 0, 2);
    return 1 << v;
}

void copyBlocks(SampleBlock* dst, const SampleBlock* src, int numChannels) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        blockCopy(dst[c], src[c]);
}

// One gain holds for the whole block, so a glide passed in through step() moves once per block.
void scaleBlocks(SampleBlock* blocks, int numChannels, float gain) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        blockScaleInPlace(blocks[c].data, gain);
}

/** The equaliser's gain rows: -1..1 from the normalised position. */
float bipolarGain(const ParameterDescriptor& row, float value) noexcept
{
    // On a -15..15 dB row, 0 dB sits at 0.5 and gives 0, while 7.5 dB sits at 0.75 and gives 0.5.
    // applyControl uses the same formula for the audio thread's settings, and the two must agree
    // for the drawn curve to match the sound.
    return 2.0f * ParameterDescriptor::valueToNormalised(row, value) - 1.0f;
}

// Casting a NaN or an out-of-range double to int is undefined in C++, and clamp passes a NaN
// through, so the NaN test has to come first.
int clampedInt(double v) noexcept
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(
        std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
} // namespace

// Rows are looked up by Param value, so their order must follow that enum exactly. The ranges
// drive both the clamping in setParameter and the normalised values in applyControl. "Compr LF
// Sens" runs downwards, from 0 to -15 dB, so its first bound is the larger one.
const ParameterDescriptor VoiceStripDSP::parameterTable[numParameters] = {
    {PD::integer, 0.0f, 1.0f, 0, "Mic Pre Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Mic Pre Solo", nullptr},
    {PD::integer, 0.0f, 4.0f, 0, "Mic Pre Model", nullptr},
    {PD::bipolarLinear, -30.0f, 15.0f, 0, "Mic Gain", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Mic Phase", nullptr},
    {PD::linear, -15.0f, 15.0f, 0, "Mic Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Tape Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tape Solo", nullptr},
    {PD::integer, 0.0f, 9.0f, 0, "Tape Model", nullptr},
    {PD::linear, 0.0f, 24.0f, 0, "Tape Amount", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Tape Blend", nullptr},
    {PD::linear, -15.0f, 15.0f, 0, "Tape Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Enhancer Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Enhancer Solo", nullptr},
    {PD::integer, 0.0f, 4.0f, 0, "Enhancer Model", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Enhancer Amount", nullptr},
    {PD::linear, -15.0f, 15.0f, 0, "Enhancer Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "MultiB Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "MultiB Solo", nullptr},
    {PD::integer, 0.0f, 5.0f, 0, "MultiB Model", nullptr},
    {PD::linear, 0.0f, 15.0f, 0, "De-box Amount", "dB"},
    {PD::logarithmic, 200.0f, 1000.0f, 0, "De-box Freq", "Hz"},
    {PD::linear, 0.0f, 15.0f, 0, "De-esser Amount", "dB"},
    {PD::logarithmic, 2000.0f, 10000.0f, 0, "De-esser Freq", "Hz"},
    {PD::linear, -15.0f, 15.0f, 0, "MultiB Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Compr Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Compr Solo", nullptr},
    {PD::integer, 0.0f, 4.0f, 0, "Compr Model", nullptr},
    {PD::linear, 0.0f, 24.0f, 0, "Compr Amount", "dB"},
    {PD::linear, -10.0f, 10.0f, 0, "Compr Time", nullptr},
    {PD::linear, 0.0f, -15.0f, 0, "Compr LF Sens", "dB"},
    {PD::linear, -15.0f, 15.0f, 0, "Compr Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "EQ Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "EQ Solo", nullptr},
    {PD::integer, 0.0f, 6.0f, 0, "EQ Model", nullptr},
    {PD::logarithmic, 20.0f, 300.0f, 0, "EQ Low Cut", "Hz"},
    {PD::linear, -15.0f, 15.0f, 0, "EQ Low Gain", "dB"},
    {PD::logarithmic, 50.0f, 400.0f, 0, "EQ Low Freq", "Hz"},
    {PD::linear, -15.0f, 15.0f, 0, "EQ Mid Gain", "dB"},
    {PD::logarithmic, 200.0f, 5000.0f, 0, "EQ Mid Freq", "Hz"},
    {PD::linear, -15.0f, 15.0f, 0, "EQ High Gain", "dB"},
    {PD::logarithmic, 1500.0f, 16000.0f, 0, "EQ High Freq", "Hz"},
    {PD::linear, -15.0f, 15.0f, 0, "EQ Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Space Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Space Solo", nullptr},
    {PD::integer, 0.0f, 24.0f, 0, "Space Model", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Space Amount", nullptr},
    {PD::linear, -10.0f, 10.0f, 0, "Space Wide", nullptr},
    {PD::linear, -10.0f, 10.0f, 0, "Space Tone", nullptr},
    {PD::linear, -15.0f, 15.0f, 0, "Space Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Delay Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Delay Solo", nullptr},
    {PD::integer, 0.0f, 6.0f, 0, "Delay Model", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Delay Amount", nullptr},
    {PD::logarithmic, 0.07f, 1.3f, 0, "Delay Time", "sec"},
    {PD::integer, 0.0f, 10.0f, 0, "sync_speed", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Delay Sync on/off", nullptr},
    {PD::linear, -15.0f, 15.0f, 0, "Delay Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Limiter Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Limiter Solo", nullptr},
    {PD::linear, -27.0f, 0.0f, 0, "Limiter Threshold", "dB"},
    {PD::levelWithOff, -48.0f, 6.0f, 0, "Master Left", "dB"},
    {PD::levelWithOff, -48.0f, 6.0f, 0, "Master Right", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Master Stereo Mode", nullptr},
    {PD::integer, 0.0f, 2.0f, 0, "Oversampling", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "EQ position", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Mic Pre HPF", nullptr},
    {PD::linear, 0.0f, 0.03f, 0, "Space Depth", "s"},
    {PD::integer, 0.0f, 1.0f, 0, "EQ HPF onoff", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Debox cue onoff", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "De-esser cue onoff", nullptr},
    {PD::linear, -60.0f, 0.0f, 0, "Expander Gate", nullptr},
    {PD::linear, 10.0f, 200.0f, 0, "Reverb Time mult", "%"},
};

// The analyser pointer may be null, and each use checks it. The order in the body matters: the
// stages are prepared for a rate and a channel count before loadSpace builds convolvers for them.
VoiceStripDSP::VoiceStripDSP()
    : analyser(SpectrumAnalyser::create(2048, 1, numCurvePoints, 20000.0f))
{
    bandSwitches.init(numBands);

    // A starting mix that stands until the first enhancerAmount value arrives and sets dry and wet
    // by its own formula.
    enhancer.setParameter(Blend::dry, false, 90.0f);
    enhancer.setParameter(Blend::wet, false, 10.0f);
    enhancer.setParameter(Blend::level, false, 0.0f);
    enhancer.setMetering(false); // the strip shows no enhancer meter
    applyControl(enhancerModel, 0.0f);
    deBoxer.setModel(0);
    deEsser.setModel(0);

    prepare(1, 1, 44100.0f);
    reset();

    // The space's response is decoded here, on the constructing thread.
    loadSpace(spaceModel, 0.0f);
}

VoiceStripDSP::~VoiceStripDSP() = default;

// The part of the setup that depends on the oversampling factor, shared by prepare and
// setOversamplingFactor. At 44100 Hz and factor 4 the preamp is prepared for 176400 Hz. The tape
// needs the same rate, but its callers prepare it because it also takes the channel count.
void VoiceStripDSP::prepareFrontStages() noexcept
{
    const float frontRate = sampleRate * static_cast<float>(factor);
    micPre.prepare(frontRate);
    frontSlices.setFactor(factor);
}

void VoiceStripDSP::prepare(int ins, int outs, float newSampleRate)
{
    sampleRate = preparedSampleRate(newSampleRate, sampleRate);
    numInputs = std::clamp(ins, 1, 2);
    // A negative output count means as many outputs as inputs: prepare(2, -1, rate) gives two of
    // each.
    numOutputs = std::clamp(outs < 0 ? ins : outs, 1, 2);

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    controls.forEachChanged([this](int index, float value) { applyControl(index, value); });
    // Taking the requested factor here means the first process call finds no difference and does
    // not prepare the front stages a second time.
    factor = requestedFactor.load(std::memory_order_relaxed);
    bandsOn = requestedBands.load(std::memory_order_relaxed);

    prepareFrontStages();
    tape.prepare(numInputs, sampleRate * static_cast<float>(factor));
    enhancer.prepare(numInputs, numInputs, sampleRate);
    deBoxer.prepare(numInputs, sampleRate);
    deEsser.prepare(numInputs, sampleRate);
    gate.prepare(numInputs, sampleRate);
    compressor.prepare(numInputs, sampleRate);
    if (analyser != nullptr)
        analyser->setSampleRate(numInputs, sampleRate);
    equaliser.prepare(sampleRate);
    space.prepare(numOutputs, sampleRate);
    delay.prepare(numOutputs, sampleRate);
    limiter.prepare(numOutputs, sampleRate);

    // Convolvers are built for a rate and a channel count: the space is built again for these.
    if (spaceResponse.getDecodedLength() > 0)
    {
        // The decoded response is kept apart from the convolvers, so it can be loaded again
        // without another decode. The constructor's call to prepare comes before its loadSpace,
        // which does the first build.
        space.getConvolver().releaseAll();
        spaceResponse.load(space.getConvolver());
    }
    // The curve is designed from sampleRate, so a new rate outdates it even when no equaliser row
    // has changed.
    curveDirty.store(true);
}

// Clears the stages' running state and the readings kept here, but changes no parameter, band
// switch or oversampling factor. The level glides of the multiband and master sections are not
// touched either.
void VoiceStripDSP::reset() noexcept
{
    micPre.reset();
    frontSlices.reset();
    tape.reset();
    enhancer.reset();
    deBoxer.reset();
    deEsser.reset();
    gate.reset();
    compressor.reset();
    equaliser.reset();
    space.reset();
    delay.reset();
    limiter.reset();
    if (analyser != nullptr)
        analyser->reset();
    outputReading.store(0.0f, std::memory_order_relaxed);
    limiterCharge.store(0.0f, std::memory_order_relaxed);
    peaks.clear();
}

int VoiceStripDSP::getInfo(EffectInfo& info) noexcept
{
    // Uses the requested factor, not the one in use, so the reported latency is already the new
    // one before the audio thread has switched over.
    const int f = requestedFactor.load(std::memory_order_relaxed);
    return describeModel(info, parameterTable, numParameters,
                         OversampledSlices::latencyForFactor(f));
}

float VoiceStripDSP::setParameterNormalised(int index, bool queryOnly, float normalised) noexcept
{
    return setParameterThroughTable(*this, parameterTable, numParameters, index, queryOnly,
                                    normalised);
}

// Returns the normalised position of the value, or -1 when clampToRow refuses the row. The switch
// and space rows return early and never enter controls, so applyControl has no case for them.
float VoiceStripDSP::setParameter(int index, bool queryOnly, float value) noexcept
{
    float n = 0.0f;
    if (!clampToRow(parameterTable, numParameters, index, value, n))
        return -1.0f;
    // A query ends before anything is stored, so it changes neither the sound nor the display.
    if (queryOnly)
        return n;

    if (bandOfSwitch(index) >= 0)
    {
        applyBandSwitch(index, n);
        return n;
    }

    if (index == spaceModel || index == reverbTimeMult)
    {
        loadSpace(index, value);
        return n;
    }

    // The factor travels in its own atomic because the change needs a new preparation, which
    // process starts. The value also goes on to controls, where applyControl passes over it.
    if (index == oversampling)
        requestedFactor.store(factorOf(value), std::memory_order_relaxed);

    // Equaliser rows are written twice: here into drawnEq for the curve, and through controls for
    // the sound. This keeps computeCurve from reading settings that the audio thread may be
    // changing.
    if (changesCurve(index))
    {
        const auto& row = parameterTable[index];
        switch (index)
        {
            case eqModel:
                drawnEq.model = std::clamp(static_cast<int>(value), 0, 6);
                break;
            case eqLowCut:
                drawnEq.lowCutHz = value;
                break;
            case eqLowGain:
                drawnEq.lowGain = bipolarGain(row, value);
                break;
            case eqLowFreq:
                drawnEq.lowHz = value;
                break;
            case eqMidGain:
                drawnEq.midGain = bipolarGain(row, value);
                break;
            case eqMidFreq:
                drawnEq.midHz = value;
                break;
            case eqHighGain:
                drawnEq.highGain = bipolarGain(row, value);
                break;
            case eqHighFreq:
                drawnEq.highHz = value;
                break;
            default:
                // Only eqHpfOn can get here, as the cases above cover the rest of what
                // changesCurve lets through.
                drawnEq.lowCutOn = value > 0.5f;
                break;
        }
        // Set after drawnEq is written. Several changes between two redraws cost just one
        // computation, made when the curve is next asked for.
        curveDirty.store(true);
    }

    controls.store(index, value);
    return n;
}

// One solo can change the state of other bands, so every band is read again after each switch and
// the whole result is published as a single word. The audio thread therefore never sees half of a
// change. With only the preamp (bit 0) and the limiter (bit 8) on, the word is 1 + 256 = 257.
void VoiceStripDSP::applyBandSwitch(int index, float normalised)
{
    const int band = bandOfSwitch(index);
    if (isSoloRow(index))
        bandSwitches.setSolo(band, normalised > 0.5f);
    else
        bandSwitches.setMute(band, normalised < 0.5f);
    bandSwitches.update();

    uint32_t on = 0;
    for (int b = 0; b < numBands; ++b)
        if (bandSwitches.isOn(b))
            on |= 1u << b;
    // Pairs with the acquire load at the start of process.
    requestedBands.store(on, std::memory_order_release);
}

// Only the two space rows may be passed in, since any index other than spaceModel is taken as the
// reverb time. That row is in percent: 10..200 becomes a multiplier of 0.1..2.
void VoiceStripDSP::loadSpace(int index, float value)
{
    auto& convolver = space.getConvolver();
    if (index == spaceModel)
        spaceResponse.setModel(static_cast<int>(value), convolver);
    else
        spaceResponse.setTimeMultiplier(value / 100.0f, convolver);
}

// Brings one value into its stage. It runs at the start of a block, or from prepare and the
// constructor while no audio is processed, so it needs no lock. Stages are given the plain value
// or the normalised n, whichever their setter works in; rows handled elsewhere fall through to
// default.
void VoiceStripDSP::applyControl(int index, float value) noexcept
{
    const float n = ParameterDescriptor::valueToNormalised(parameterTable[index], value);
    auto& eq = equaliser.settings();

    switch (index)
    {
        case micPreModel:
            micPre.setModel(static_cast<int>(value));
            break;
        case micGain:
            micPre.setGainDb(value);
            break;
        case micPhase:
            micPre.setPhaseInverted(n > 0.5f);
            break;
        case micLevel:
            micPre.setLevelDb(value);
            break;
        case micPreHpf:
            micPre.setHighpassOn(value > 0.5f);
            break;

        case tapeModel:
            tape.setModel(static_cast<int>(value));
            break;
        case tapeAmount:
            tape.setAmount(value);
            break;
        case tapeBlend:
            tape.setBlend(n);
            break;
        case tapeLevel:
            tape.setLevelDb(value);
            break;

        case enhancerModel:
        {
            const auto& s = enhancerSettings[std::clamp(static_cast<int>(value), 0, 4)];
            enhancer.setParameter(Blend::model, false, s.model);
            enhancer.setParameter(Blend::vocalMod, false, s.vocalMod);
            enhancer.setParameter(Blend::compression, false, s.compression);
            break;
        }
        case enhancerAmount:
            // The dry part falls only from 100 to 70 while the wet part rises from 0 to 100.
            // Halfway (n = 0.5) they are 85 and 50, so turning the amount up adds to the signal
            // more than it replaces it.
            enhancer.setParameter(Blend::dry, false, 100.0f * (1.0f - 0.3f * n));
            enhancer.setParameter(Blend::wet, false, 100.0f * n);
            break;
        case enhancerLevel:
            enhancer.setParameter(Blend::level, false, value);
            break;

        case multibandModel:
            // One model row serves both halves of the band, which keeps the de-boxer and the
            // de-esser on the same number.
            deBoxer.setModel(static_cast<int>(value));
            deEsser.setModel(static_cast<int>(value));
            break;
        case deBoxAmount:
            deBoxer.setAmountDb(value);
            break;
        case deBoxFreq:
            deBoxer.setFrequency(value);
            break;
        case deEsserAmount:
            deEsser.setAmountDb(value);
            break;
        case deEsserFreq:
            deEsser.setFrequency(value);
            break;
        case multibandLevel:
            multibandLevelGlide.setValueDb(value);
            break;
        case deBoxCue:
            deBoxer.setCue(value > 0.5f);
            break;
        case deEsserCue:
            deEsser.setCue(value > 0.5f);
            break;

        case comprModel:
            compressor.setModel(static_cast<int>(value));
            break;
        case comprAmount:
            compressor.setAmount(value, n);
            break;
        case comprTime:
            compressor.setTime(n);
            break;
        case comprLfSens:
            compressor.setLowFrequencySensitivity(n);
            break;
        case comprLevel:
            compressor.setLevelDb(value);
            break;
        case expanderGate:
            gate.setThresholdDb(value);
            break;

        case eqModel:
            // The setting has to be written before the update call that reads it. A model change
            // refreshes every section, while the rows below refresh only the section they belong
            // to.
            eq.model = std::clamp(static_cast<int>(value), 0, 6);
            equaliser.updateAll();
            break;
        case eqLowCut:
            eq.lowCutHz = value;
            equaliser.updateLowCut();
            break;
        case eqHpfOn:
            eq.lowCutOn = value > 0.5f;
            equaliser.updateLowCut();
            break;
        case eqLowGain:
            eq.lowGain = 2.0f * n - 1.0f;
            equaliser.updateLow();
            break;
        case eqLowFreq:
            eq.lowHz = value;
            equaliser.updateLow();
            break;
        case eqMidGain:
            eq.midGain = 2.0f * n - 1.0f;
            equaliser.updateMid();
            break;
        case eqMidFreq:
            eq.midHz = value;
            equaliser.updateMid();
            break;
        case eqHighGain:
            eq.highGain = 2.0f * n - 1.0f;
            equaliser.updateHigh();
            break;
        case eqHighFreq:
            eq.highHz = value;
            equaliser.updateHigh();
            break;
        case eqLevel:
            equaliser.setLevelDb(value);
            break;
        case eqPosition:
            // Position 0 places the equaliser before the dynamics, position 1 after them.
            eqBeforeDynamics = n < 0.5f;
            break;

        case spaceAmount:
            space.setAmount(n);
            break;
        case spaceWide:
            space.setWidth(value);
            break;
        case spaceTone:
            space.setTone(value);
            break;
        case spaceLevel:
            space.setLevelDb(value);
            break;
        case spaceDepth:
            space.setPreDelaySeconds(value);
            break;

        case delayModel:
            delay.setModel(static_cast<int>(value));
            break;
        case delayAmount:
            delay.setAmount(n);
            break;
        case delayTime:
            delay.setEchoRow(Echo::time, value);
            break;
        case syncSpeed:
            delay.setEchoRow(Echo::syncSpeed, value);
            break;
        case delaySync:
            delay.setEchoRow(Echo::syncOnOff, value);
            break;
        case delayLevel:
            delay.setEchoRow(Echo::outLevel, value);
            break;

        case limiterThreshold:
            limiter.setThreshold(value, n);
            break;
        case masterLeft:
            masterLeftGlide.setValueDb(value);
            break;
        case masterRight:
            masterRightGlide.setValueDb(value);
            break;
        case masterStereoMode:
            // Position 0 is mono and position 1 is stereo, so the flag is the reverse of the row.
            masterMono = n < 0.5f;
            break;
        default:
            break;
    }
}

// Called by process between blocks, when the requested factor differs from the one in use.
void VoiceStripDSP::setOversamplingFactor(int newFactor) noexcept
{
    // Only the front stages run at the raised rate, and preparing them allocates nothing.
    factor = newFactor;
    prepareFrontStages();
    tape.prepare(numInputs, sampleRate * static_cast<float>(factor));
    // Clears what the slices still hold from running at the previous factor.
    frontSlices.reset();
}

void VoiceStripDSP::setActive(int newActive) noexcept
{
    active = newActive;
}

void VoiceStripDSP::runMicPre(float* const* channels, int numSlices) noexcept
{
    // The preamp works in place, so returning here is a complete bypass: the samples are already
    // where the tape stage reads them.
    if (!isOn(bandsOn, micPreBand))
        return;

    micPre.process(channels, numInputs, numSlices);
    peaks.raise(micPreBand, channels, numInputs, numSlices);
}

void VoiceStripDSP::runTape(SampleBlock* y, SampleBlock* x) noexcept
{
    if (isOn(bandsOn, tapeBand))
    {
        tape.process(y, x, numInputs);
        peaks.raise(tapeBand, y, numInputs);
    }
    else
    {
        // The tape writes to a second buffer, so unlike the preamp it needs a copy when its band
        // is off, or y would hold old data.
        copyBlocks(y, x, numInputs);
    }
}

void VoiceStripDSP::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    // Waiting values are applied even when the strip is inactive, so its settings are up to date
    // when it is switched on again.
    controls.forEachChanged([this](int index, float value) { applyControl(index, value); });
    bandsOn = requestedBands.load(std::memory_order_acquire);
    const int wantedFactor = requestedFactor.load(std::memory_order_relaxed);
    // Preparing the front stages again disturbs their running state, so it happens only on a real
    // change.
    if (wantedFactor != factor)
        setOversamplingFactor(wantedFactor);

    // The inactive path runs no stage and raises no peak. With one input and two outputs, min(1,
    // 0) sends input 0 to both. The extra delay keeps the bypassed signal in time with the latency
    // that oversampling adds to the active path.
    if (active == 0)
    {
        for (int c = 0; c < numOutputs; ++c)
        {
            blockCopy(outputs[c], inputs[std::min(c, numInputs - 1)]);
            frontSlices.delayWhenOversampling(c, outputs[c]);
        }
        return;
    }

    processActive(outputs, inputs);
}

// The signal is in out after the front stages, in work after the enhancer, back in out after step
// 8, in work after the echo, and in outputs after the limiter. A step that is switched off must
// copy if the next one reads the other buffer, and can do nothing if it does not.
void VoiceStripDSP::processActive(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    // 1: the front stages, at the raised rate when oversampling.
    frontSlices.process(
        out, inputs, numInputs, 0,
        [this](float* const* channels, int numSlices) { runMicPre(channels, numSlices); },
        [this](SampleBlock* sliceOut, SampleBlock* sliceIn) { runTape(sliceOut, sliceIn); });

    // 2, 3: the enhancer and the analyser.
    if (isOn(bandsOn, enhancerBand))
    {
        enhancer.process(work, out);
        peaks.raise(enhancerBand, work, numInputs);
    }
    else
    {
        copyBlocks(work, out, numInputs);
    }
    // Taps the signal ahead of both equaliser positions, so the displayed spectrum does not
    // include the equaliser's effect.
    if (analyser != nullptr)
        analyser->processBlock(work);

    // 4: the equaliser before the dynamics.
    const bool eqOn = isOn(bandsOn, eqBand);
    // This test and the one in step 8 exclude each other, so the equaliser's filters run at most
    // once per block.
    if (eqOn && eqBeforeDynamics)
    {
        equaliser.process(work, work, numInputs);
        peaks.raise(eqBand, work, numInputs);
    }

    // 5: de-boxer and de-esser.
    if (isOn(bandsOn, multibandBand))
    {
        // The two processors pass through out and end in work again, so no copy is needed when the
        // band is off. The level is applied after both.
        deBoxer.process(out, work);
        deEsser.process(work, out);
        scaleBlocks(work, numInputs, multibandLevelGlide.step());
        peaks.raise(multibandBand, work, numInputs);
        deBoxDisplay.store(deBoxer.getDisplayGain());
        deEsserDisplay.store(deEsser.getDisplayDip());
    }

    // 6: the output level reading.
    updateOutputReading();

    // 7: the compressor, with the gate in front of it.
    if (isOn(bandsOn, compressorBand))
    {
        // The gate belongs to the compressor's band and does not run when that band is off. It
        // comes before the drive, so its threshold is compared with the undriven level.
        if (gate.isOn())
            gate.process(out, work);
        else
            copyBlocks(out, work, numInputs);
        scaleBlocks(out, numInputs, compressorDrive);
        compressor.process(work, out);
        // A sample of 0.5 enters the compressor as 0.75 and, if it is not reduced, leaves here as
        // 0.5 again.
        scaleBlocks(work, numInputs, compressorMakeUp);
        peaks.raise(compressorBand, work, numInputs);
    }

    // 8: the equaliser after the dynamics.
    if (eqOn && !eqBeforeDynamics)
    {
        equaliser.process(out, work, numInputs);
        peaks.raise(eqBand, out, numInputs);
    }
    else
    {
        copyBlocks(out, work, numInputs);
    }

    // 9: a mono input feeds both outputs from here on.
    if (numInputs < numOutputs)
        blockCopy(out[1], out[0]);

    // 10: the space.
    if (isOn(bandsOn, spaceBand))
    {
        // The result stays in out, which is where the echo reads, so this step has no copy for the
        // off state.
        space.process(out, work, numOutputs);
        peaks.raise(spaceBand, out, numOutputs);
    }

    // 11: the echo.
    if (isOn(bandsOn, delayBand))
    {
        delay.process(work, out, numOutputs);
        peaks.raise(delayBand, work, numOutputs);
    }
    else
    {
        copyBlocks(work, out, numOutputs);
    }

    // 12: the limiter.
    if (isOn(bandsOn, limiterBand))
    {
        limiter.process(outputs, work);
        limiterCharge.store(limiter.getCharge(), std::memory_order_relaxed);
    }
    else
    {
        copyBlocks(outputs, work, numOutputs);
    }

    // 13: the master section.
    applyMaster(outputs);
}

// A peak follower for the signal in work, taken before the gate and the compressor. A louder block
// replaces the reading at once; otherwise it falls by a fraction of the gap.
void VoiceStripDSP::updateOutputReading() noexcept
{
    float b = blockPeak(work[0].data);
    if (numInputs > 1)
        b = std::max(b, blockPeak(work[1].data));

    const float g = outputReading.load(std::memory_order_relaxed);
    // With a reading of 0.5 and a block peak of 0.1 at 44100 Hz, the new reading is 0.5 - 0.4 *
    // 0.02 = 0.492. Above 48000 Hz blocks follow each other faster, so the fraction is halved to
    // keep the fall from speeding up as much.
    if (b <= g)
        b = g + (b - g) * (sampleRate <= 48000.0f ? 0.02f : 0.01f);
    // Snapping small values to 0 ends the fall, which would otherwise only creep towards silence.
    outputReading.store(b < 1.0e-4f ? 0.0f : b, std::memory_order_relaxed);
}

void VoiceStripDSP::applyMaster(SampleBlock* outputs) noexcept
{
    // Both glides step on every active block, even with a single output, so the right level keeps
    // following its row.
    const float left = masterLeftGlide.step();
    const float right = masterRightGlide.step();

    if (masterMono && numOutputs > 1)
    {
        // The sum goes to work[0] first because both outputs are still needed when the first is
        // overwritten; work is free once the limiter is done. The factor 0.5 makes it an average:
        // 0.8 and 0.4 give 0.6. Each side keeps its own master level in mono too.
        blockAdd(work[0].data, outputs[0].data, outputs[1].data);
        blockScale(outputs[0].data, work[0].data, 0.5f * left);
        blockScale(outputs[1].data, work[0].data, 0.5f * right);
    }
    else
    {
        blockScaleInPlace(outputs[0].data, left);
        if (numOutputs > 1)
            blockScaleInPlace(outputs[1].data, right);
    }

    peaks.raise(StagePeaks::outputStage, outputs, numOutputs);
}

// For the codes 0 to 70 the tens digit is the band number. The limiter has no peak code of its
// own: 80 reads its charge, and 81 and 82 the peaks after the master section. Unknown codes give
// 0.
float VoiceStripDSP::getMeter(int index) noexcept
{
    switch (index)
    {
        case 0:
        case 10:
        case 20:
        case 30:
        case 40:
        case 50:
        case 60:
        case 70:
            return peaks.takeDb(index / 10);
        case 31:
        {
            // Each call moves the held gain 4 percent of the way back to 1, from 0.5 to 0.52 for
            // example, so the speed of the return depends on how often the meter is read. The
            // floor of 1e-10 keeps the logarithm finite.
            const float g = deBoxDisplay.update([](float r) { return r + (1.0f - r) * 0.04f; });
            return 20.0f * std::log10(std::max(g, 1.0e-10f)) + 0.2f;
        }
        case 32:
        {
            const float d = deEsserDisplay.update([](float r) { return r + (1.0f - r) * 0.04f; });
            // The sign is turned round compared with the de-boxer: a dip of 0.5 reads about +6.2
            // here, while a gain of 0.5 reads about -5.8 there.
            return -20.0f * std::log10(std::max(d, 1.0e-10f)) + 0.2f;
        }
        case 41:
            return compressor.getMeterDb() + 0.2f;
        case 42:
        {
            const float r = outputReading.load(std::memory_order_relaxed);
            // updateOutputReading stores either 0 or at least 1e-4, so this branch catches the
            // zero and gives -100 instead of minus infinity.
            return r < 1.0e-5f ? -100.0f : 20.0f * std::log10(r);
        }
        case 80:
            // The charge stands for a gain of exp(-5 * charge): a charge of 0.2 is a gain of
            // 0.368, or about -8.7 dB before the small offset is added.
            return 20.0f *
                       std::log10(std::exp(-5.0f * limiterCharge.load(std::memory_order_relaxed))) +
                   0.1f;
        case 81:
        case 82:
            return peaks.takeChannelDb(StagePeaks::outputStage, index - 81);
        default:
            return 0.0f;
    }
}

// Designs a local set of sections from drawnEq, so the filters that process audio are not
// involved.
void VoiceStripDSP::computeCurve() noexcept
{
    StripEqualiser::Sections sections;
    StripEqualiser::designAll(drawnEq, sampleRate, sections);
    for (int i = 0; i < numCurvePoints; ++i)
    {
        // Points are spaced evenly in the logarithm of frequency. The divisor is the number of
        // points, not one less, so the last point (324) lies near 19585 Hz, just short of 20000.
        const float f = curveLowestHz * std::pow(curveSpan, static_cast<float>(i) / numCurvePoints);
        drawnCurve[i] = StripEqualiser::curveDb(sections, f);
    }
}

int VoiceStripDSP::getDisplayData(int kind, float* buffer, int count) noexcept
{
    const int entries = analyser != nullptr ? analyser->getNumMappedPoints() : 0;
    // Without a buffer or an analyser this is 0, so the loops of kinds 0 and 1 do not run and the
    // analyser is not dereferenced.
    const int bounded = buffer != nullptr ? std::clamp(count, 0, entries) : 0;

    switch (kind)
    {
        case 0:
            for (int i = 0; i < bounded; ++i)
                buffer[i] = static_cast<float>(analyser->getPointPosition(i));
            return bounded;
        case 1:
            for (int i = 0; i < bounded; ++i)
                buffer[i] = analyser->getLevelDb(i);
            return bounded;
        case 2:
        {
            // The flag is cleared before the work starts, so a change made during the computation
            // sets it again and leads to another redraw.
            if (curveDirty.exchange(false))
                computeCurve();
            const int n = buffer != nullptr ? std::clamp(count, 0, numCurvePoints) : 0;
            std::copy(drawnCurve, drawnCurve + n, buffer);
            return n;
        }
        case 3:
            // Writing the test as a negated comparison rejects NaN together with zero and negative
            // frequencies.
            if (buffer == nullptr || count < 1 || !(buffer[0] > 0.0f))
                return 0;
            // Frequency to curve position: 220 Hz gives ln(10) / 6.812445 * 325 = 109.8, cut to
            // 109. The result is not limited to the curve, so frequencies below 22 Hz can give
            // negative positions.
            return clampedInt(std::log(buffer[0] / curveLowestHz) / curveSpanLog * numCurvePoints);
        case 4:
        {
            const int n = buffer != nullptr ? std::clamp(count, 0, static_cast<int>(numBands)) : 0;
            for (int b = 0; b < n; ++b)
            {
                const int state = bandSwitches.displayState(b);
                // The int's bits are copied into the float slot without conversion, so the caller
                // must read them back as an int.
                std::memcpy(buffer + b, &state, sizeof(state));
            }
            return bounded;
        }
        case 5:
            if (buffer == nullptr || count < 1)
                return 0;
            // The reverse of kind 3, cut to whole Hz. Position 109 gives 216 Hz, so a trip through
            // both conversions does not return exactly to 220.
            return clampedInt(curveLowestHz *
                              std::pow(static_cast<double>(curveSpan), buffer[0] / numCurvePoints));
        default:
            return bounded;
    }
}
