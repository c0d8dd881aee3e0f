/*
 * Runs a block through a console channel, a tape machine and a console bus, and translates one
 * table of controls into those of the three embedded models. A control change waits in controls
 * until process, or prepare, collects it and route passes it on, so it reaches the models before
 * they run that block. The signal goes from inputs through the channel desk into outputs, through
 * the reel into scratch, where it is metered and scaled, and through the bus desk back into
 * outputs. The two power switches count only together with the active flag, so setActive reapplies
 * both.
 */
#include "dsp/models/colouring/DeskAndReel.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

// getMeter's tape output reading is minus infinity after a reset, as its callers expect.
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "the models rely on infinities and NaNs: build without finite-only maths"
#endif

namespace
{
using PD = ParameterDescriptor;
using Desk = DeskColourDSP::Param;
using Reel = ReelMachineDSP::Param;
constexpr float busGain = 1.02f;       // between tape and bus, whatever the console's power
constexpr float micPreMixDb = 6.0f;    // the bus desk's "Mix Level" with "Mic Pre" on
constexpr float inputTrimShare = 3.0f; // the channel desk trims by a third of "Input Trim"
} // namespace

const ParameterDescriptor DeskAndReel::parameterTable[numParameters] = {
    {PD::integer, 0.0f, 1.0f, 0, "Console Power", nullptr},
    {PD::integer, 0.0f, 2.0f, 0, "Console model", nullptr},
    {PD::linear, -6.0f, 6.0f, 0, "Input Trim", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Mic Pre On/Off", nullptr},
    {PD::linearWithOff, -24.0f, 6.0f, 0, "Mix Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Tolerance On/Off", nullptr},
    {PD::integer, 0.0f, 15.0f, 0, "Instance count", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Meter Input VU/PPM", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Meter Output VU/PPM", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tape Power", nullptr},
    {PD::linear, -24.0f, 24.0f, 0, "Rec Level", "dB"},
    {PD::linear, -24.0f, 24.0f, 0, "Play Back Level", "dB"},
    {PD::integer, 0.0f, 2.0f, 0, "Tape Speed", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Bias", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Wow Flutter", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Meter Tape VU/PPM", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Meter Tape In/Out", nullptr},
    {PD::linear, -36.0f, 0.0f, 0, "Meter calibration", "dB"},
    {PD::linear, 0.0f, 24.0f, 0, "Fondo scala meter", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Oversampling", nullptr},
};

DeskAndReel::DeskAndReel()
    : TableModel(parameterTable, numParameters, chainKind, {oversampling, 4})
{
    tapeOutMeter.ballistics.init();
    tapeOutMeter.ballistics.setMode(MeterBallistics::vuMode);
    // The reel's noise level and the desks' channel/bus roles have no row in this model's table,
    // so they are fixed here. Noise level 0 makes the reel leave out its hiss and hum. The role
    // decides a desk's input gain and its crosstalk level.
    reel.setParameter(Reel::noiseLevel, false, 0.0f);
    channelDesk.setParameter(Desk::channelOrBus, false, 0.0f);
    busDesk.setParameter(Desk::channelOrBus, false, 1.0f);
}

void DeskAndReel::reset() noexcept
{
    channelDesk.reset();
    busDesk.reset();
    reel.reset();
    tapeOutMeter.ballistics.reset();
    tapeOutMeter.publish();
    tapeOutReading.store(0.0f, std::memory_order_relaxed);
}

void DeskAndReel::prepare(int numInputs, int numOutputs, float sampleRate)
{
    // The output count is raised to at least the input count: one input with two outputs stays 1
    // and 2, while two inputs with one output become 2 and 2.
    channels.set(numInputs, std::max(numInputs, numOutputs));

    // The sub-models process the input channels; the outputs beyond them are filled here.
    for (TEffect* model : {static_cast<TEffect*>(&channelDesk), static_cast<TEffect*>(&reel),
                           static_cast<TEffect*>(&busDesk)})
        model->prepare(channels.numInputs, channels.numInputs, sampleRate);

    tapeOutMeter.ballistics.setSampleRate(sampleRate);

    // Values handed over before the first block are routed here; no audio runs meanwhile.
    applyControls(controls.takeChanged());
}

void DeskAndReel::takeParameter(int index, float value, float) noexcept
{
    controls.store(index, value);
}

// Rows are visited in table order and their values loaded at this moment, so several changes to
// one control between two blocks lead to one call of route. The mask has 32 bits, which bounds how
// many rows the table can have.
void DeskAndReel::applyControls(uint32_t changed) noexcept
{
    for (int index = 0; index < numParameters; ++index)
        if (PendingControls<numParameters>::has(changed, index))
            route(index, controls.load(index));
}

// Sends one control to its targets. The sub-models store what setParameter gives them and apply it
// at the start of their own process call, which comes later in the same block. An index outside
// the table is ignored.
void DeskAndReel::route(int index, float value) noexcept
{
    const auto bothDesks = [this](int deskIndex, float deskValue)
    {
        channelDesk.setParameter(deskIndex, false, deskValue);
        busDesk.setParameter(deskIndex, false, deskValue);
    };
    const auto ballisticsMode = value >= 0.5f ? MeterBallistics::ppmMode : MeterBallistics::vuMode;

    switch (index)
    {
        case consolePower:
            consolePowerSwitch = value > 0.5f;
            applyConsolePower(consolePowerSwitch);
            break;
        case consoleModel:
            bothDesks(Desk::consoleModel, value);
            break;
        case inputTrim:
            // In channel mode the desk's gain is its trim times a fifth of its mix level in dB.
            // "Input Trim" at 6 dB thus becomes 2 dB of trim plus 6 / 5 = 1.2 dB, or 3.2 dB in
            // all, and the 6 dB of mix level also lower the desk's drive ceiling.
            channelDesk.setParameter(Desk::mixLevel, false, value);
            channelDesk.setParameter(Desk::inputTrim, false, value / inputTrimShare);
            break;
        case micPre:
            // A desk in bus mode has an input gain of 1, so these 6 dB do not raise the level
            // going in. They deepen the sag and lower the drive ceiling, which makes the bus
            // saturate earlier.
            busDesk.setParameter(Desk::mixLevel, false, value >= 0.5f ? micPreMixDb : 0.0f);
            break;
        case mixLevel:
            // The bus desk's own trim stays at 0 dB; the level is applied by process, ahead of the
            // bus desk, so it also sets how hard that desk is driven.
            busDesk.setParameter(Desk::inputTrim, false, 0.0f);
            outputGain.setTargetDb(value);
            break;
        case tolerance:
            bothDesks(Desk::tolerance, value);
            break;
        case instanceCount:
            bothDesks(Desk::instanceCount, value);
            break;
        case meterInputMode:
            channelDesk.setParameter(Desk::meterMode, false, value);
            break;
        case meterOutputMode:
            busDesk.setParameter(Desk::meterMode, false, value);
            break;
        case tapePower:
            tapePowerSwitch = value > 0.5f;
            applyTapePower(tapePowerSwitch);
            break;
        case recLevel:
            reel.setParameter(Reel::recLevel, false, value);
            break;
        case playBackLevel:
            reel.setParameter(Reel::playBackLevel, false, value);
            break;
        case tapeSpeed:
            reel.setParameter(Reel::tapeSpeed, false, value);
            break;
        case bias:
            reel.setParameter(Reel::bias, false, value);
            break;
        case wowFlutter:
            // The two rows share their range, so the reel's depth (its row's normalised value
            // squared) is the one this value gives.
            reel.setParameter(Reel::wowFlutter, false, value);
            break;
        case meterTapeMode:
            reel.setParameter(Reel::meterMode, false, value);
            // One switch serves the reel's own meters and the output meter kept here, so both tape
            // readings use the same ballistics.
            tapeOutMeter.ballistics.setMode(ballisticsMode);
            break;
        case meterTapeInOut:
            meterTapeOut.store(value > 0.5f, std::memory_order_relaxed);
            break;
        case meterCalibration:
            tapeOutMeter.ballistics.setCalibrationDb(value);
            channelDesk.setParameter(Desk::meterCalibration, false, value);
            reel.setParameter(Reel::meterCalibration, false, value);
            busDesk.setParameter(Desk::meterCalibration, false, value);
            break;
        case meterFullScale:
            tapeOutMeter.ballistics.setFullScaleDb(value);
            channelDesk.setParameter(Desk::meterFullScale, false, value);
            reel.setParameter(Reel::meterFullScale, false, value);
            busDesk.setParameter(Desk::meterFullScale, false, value);
            break;
        case oversampling:
            // This row runs from 0 to 1, so its value and its normalised value are the same
            // number.
            reel.setParameterNormalised(Reel::oversampling, false, value);
            break;
        default:
            break;
    }
}

// The console runs when its switch is on and the whole model is active. The result is kept in
// consolePowered because process also leaves "Mix Level" out of the gain while the console is off.
void DeskAndReel::applyConsolePower(bool on) noexcept
{
    consolePowered = on && active != 0;
    const float deskPower = consolePowered ? 1.0f : 0.0f;
    channelDesk.setParameter(Desk::power, false, deskPower);
    busDesk.setParameter(Desk::power, false, deskPower);
}

void DeskAndReel::applyTapePower(bool on) noexcept
{
    // Switching the reel on resets it (TEffect::setActive).
    reelRunning = on && active != 0;
    reel.setActive(reelRunning ? 1 : 0);
}

// The switches remember what the user chose, apart from the active flag, so deactivating the model
// and activating it again brings back the former power states.
void DeskAndReel::setActive(int newActive) noexcept
{
    active = newActive;
    applyConsolePower(consolePowerSwitch);
    applyTapePower(tapePowerSwitch);
}

// The channel desk may write to outputs first because the reel then reads them into scratch.
// scratch has two blocks, so the model handles at most two input channels.
void DeskAndReel::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    applyControls(controls.takeChanged());
    tapeOutMeter.applyRequestedDecay();

    const float glide = outputGain.step();
    // With the console on and the glide settled at -6 dB, g is 1.02 * 0.501 = 0.511; with it off,
    // g is 1.02. The glide is stepped in both cases, so it keeps moving towards its target while
    // the console is off.
    const float g = consolePowered ? busGain * glide : busGain;

    channelDesk.process(outputs, inputs);
    reel.process(scratch, outputs);

    // The output meter is taken before g is applied, so "Mix Level" does not move it. With the
    // reel off it runs its idle step instead of measuring the signal that is passed through.
    float reading;
    if (!reelRunning)
        reading = tapeOutMeter.ballistics.idleBlock();
    else if (channels.numInputs == 1)
        reading = tapeOutMeter.ballistics.processBlock(scratch[0].data);
    else
        reading = tapeOutMeter.ballistics.processStereoBlock(scratch);
    tapeOutMeter.publish();
    tapeOutReading.store(reading, std::memory_order_relaxed);

    for (int c = 0; c < channels.numInputs; ++c)
        blockScaleInPlace(scratch[c].data, g);

    busDesk.process(outputs, scratch);
    channels.fanOut(outputs);
}

float DeskAndReel::louderDb(TEffect& model) noexcept
{
    return std::max(model.getMeter(0), model.getMeter(1));
}

float DeskAndReel::getMeter(int index) noexcept
{
    // The switchable tape meter is first turned into one of the two fixed ones, so the cases below
    // need no branch for it. A stored output reading of 0.1 gives -20 dB.
    if (index == tapeMeter)
        index = meterTapeOut.load(std::memory_order_relaxed) ? tapeOutputMeter : tapeInputMeter;

    switch (index)
    {
        case channelMeter:
            return louderDb(channelDesk);
        case busMeter:
            return louderDb(busDesk);
        case tapeInputMeter:
            return louderDb(reel);
        case tapeOutputMeter:
            return 20.0f * std::log10(tapeOutReading.load(std::memory_order_relaxed));
        default:
            return 0.0f;
    }
}

// The decay is only requested here; this model and the three inside it carry it out when they next
// process a block.
void DeskAndReel::decayForSilence(int milliseconds) noexcept
{
    tapeOutMeter.requestDecay(milliseconds);
    channelDesk.decayForSilence(milliseconds);
    busDesk.decayForSilence(milliseconds);
    reel.decayForSilence(milliseconds);
}
