#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/models/common/GainGlide.h"
#include "dsp/models/compressors/CompressorModel.h"
#include "dsp/models/compressors/StepCompressorUnit.h"

/** The stepped-control bus compressor (engine type 411): a feed-back compressor whose attack,
    ratio and release knobs move through resistor and knee tables between switch positions (the
    top release position is "auto"), in left/right mode with one linked detector or in mid/side
    mode with separate mid and side settings, with a side-chain high-pass, a parallel mix, an
    output level and meters. Silent until "Output" is set.

    Threads: setParameter and decayForSilence run on the message thread and only hand values
    over; process applies them at the start of its next block, so the units and meters belong to
    the audio thread. getMeter reads published readings from any thread. prepare runs while no
    audio is processed.
*/
class DynamicsStepCompr : public CompressorModel<20>
{
public:
    static constexpr int type = 411;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        threshold,
        attack,
        ratio,
        release,
        makeUp,
        sideThreshold,
        sideAttack,
        sideRatio,
        sideRelease,
        sideMakeUp,
        gain,
        mode,
        sidechain,
        parallel,
        output,
        meterCalibration,
        meterFullScale,
        gainReductionFullScale,
        midSolo,
        sideSolo
    };

    /** getMeter indexes; the "side" ones read 0 in left/right mode. */
    enum Meter
    {
        gainReductionMeter,
        sideGainReductionMeter,
        inputMeter,
        sideInputMeter,
        outputMeter,
        sideOutputMeter,
        numMeters
    };

    DynamicsStepCompr();

    void reset() noexcept override;

    using CompressorModel::process;

    /** One block; inputs holds the main blocks followed by sideChainCount (0 to 2) side-chain
        blocks that the detectors follow instead of the main inputs. */
    void process(SampleBlock* outputs, const SampleBlock* inputs,
                 int sideChainCount) noexcept override;

    /** Gain reduction (each query lets it fall back by 4 %), input and output levels in dB; see
        Meter. Any thread. */
    float getMeter(int index) noexcept override;

private:
    void applyControl(int index, float value, float normalised) noexcept override;
    void updateRates() noexcept override;
    void applyUnitControl(int index, float v, float n) noexcept;
    void updateSolo() noexcept override;
    void processMidSide(SampleBlock* outputs, const SampleBlock* inputs, int sideChainCount,
                        float wet, float dry) noexcept;
    void processLeftRight(SampleBlock* outputs, const SampleBlock* inputs, int sideChainCount,
                          float wet, float dry) noexcept;

    StepCompressorUnit units[3]; // left/right, mid, side
    GainGlide parallelMix = GainGlide::at(0.0f);
    GainGlide outputLevel = GainGlide::at(0.0f);

    SampleBlock encoded[2], detectors[2], wet[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DynamicsStepCompr)
};
