#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/models/common/GainGlide.h"
#include "dsp/models/compressors/CompressorModel.h"
#include "dsp/models/compressors/LevelerUnit.h"

/** The optical levelling amplifier (engine type 413): "Gain" and "Peak Reduction" into an
    optical gain cell, a compress/limit switch, a side-chain emphasis, two model voicings, a
    time-constant modifier, a harmonics stage with low-frequency equalisation in front of the
    cell, input level, parallel mix, output level, 2x/4x oversampling and left/right (linked)
    or mid/side operation.

    Threads: setParameter and decayForSilence run on the message thread and only hand values
    over; process applies them at the start of its next block ("Oversampling" recomputes the
    rates there), so the units, filters and meters belong to the audio thread. getMeter reads
    published readings from any thread. prepare runs while no audio is processed. An owner
    that embeds the model calls the same operations.
*/
class DynamicsLeveler : public CompressorModel<19>
{
public:
    static constexpr int type = 413;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        gain,
        peakReduction,
        compLimit,
        sideGain,
        sidePeakReduction,
        sideCompLimit,
        model,
        inLevel,
        midSideMode,
        sidechain,
        parallel,
        output,
        meterCalibration,
        meterFullScale,
        harmonics,
        midSolo,
        sideSolo,
        oversampling,
        timeConstantModifier
    };

    /** getMeter indexes; the "side" level and reduction ones read 0 in left/right mode. */
    enum Meter
    {
        gainReductionMeter,
        sideGainReductionMeter,
        inputMeter,
        sideInputMeter,
        outputMeter,
        sideOutputMeter,
        harmonicsMeter,
        secondHarmonicsMeter,
        numMeters
    };

    DynamicsLeveler();

    void reset() noexcept override;

    using CompressorModel::process;

    /** One block (outputs may be the inputs); inputs holds the main blocks followed by
        sideChainCount (0 to 2) side-chain blocks that the detectors follow instead of the main
        inputs. */
    void process(SampleBlock* outputs, const SampleBlock* inputs,
                 int sideChainCount) noexcept override;

    /** Gain reduction and harmonics (each query lets them fall), input and output levels, in
        dB; see Meter. Any thread. */
    float getMeter(int index) noexcept override;

private:
    void applyControl(int index, float value, float normalised) noexcept override;
    void updateRates() noexcept override;
    void updateSolo() noexcept override;
    void processCore(SampleBlock* outputs, const SampleBlock* inputs, int sideChainCount) noexcept;
    void processMidSide(SampleBlock* outputs, int sideChainCount,
                        const SampleBlock* sideChain) noexcept;

    LevelerUnit units[3]; // left/right; mid and channel 0's harmonics; side and channel 1's
    GainGlide inLevelGain, parallelMix = GainGlide::at(0.0f), outputGain = GainGlide::at(0.0f);

    SampleBlock coreInputs[OversampledSlices::maxBlocks]; // the saturated channels, side chain
    SampleBlock midPair[2], sidePair[2], midResult, sideResult, dry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DynamicsLeveler)
};
