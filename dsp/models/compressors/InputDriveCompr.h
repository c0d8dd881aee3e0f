#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/models/common/GainGlide.h"
#include "dsp/models/compressors/CompressorModel.h"
#include "dsp/models/compressors/DriveCompressorUnit.h"

/** The input-drive compressor (engine type 406): a feedback compressor driven by its "Input"
    against a fixed threshold, with a five-position ratio switch, attack and release, three
    circuit revisions, a harmonics stage, left/right (linked) or mid/side operation, a side
    chain, 2x or 4x oversampling, a parallel mix, master levels and meters.

    Threads: setParameter and decayForSilence run on the message thread and only hand values
    over; process applies them at the start of its next block (a change of "Mode" or
    "Oversampling" recomputes the rates there), so the units, filters and meters belong to the
    audio thread. getMeter reads published readings from any thread. prepare runs while no
    audio is processed. An owner that embeds the model calls the same operations.
*/
class InputDriveCompr : public CompressorModel<23>
{
public:
    static constexpr int type = 406;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        input,
        output,
        attack,
        release,
        ratio,
        sideInput,
        sideOutput,
        sideAttack,
        sideRelease,
        sideRatio,
        mode,
        parallel,
        meterCalibration,
        meterFullScale,
        midSolo,
        sideSolo,
        revision,
        masterIn,
        masterOutput,
        harmonics,
        lfSens,
        oversampling,
        outLevelPostParallel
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
        harmonicsMeter,
        sideHarmonicsMeter,
        numMeters
    };

    InputDriveCompr();

    void reset() noexcept override;

    using CompressorModel::process;

    /** One block (outputs may be the inputs); inputs holds the main blocks followed by
        sideChainCount (0 to 2) side-chain blocks that the detectors follow instead of the main
        inputs. */
    void process(SampleBlock* outputs, const SampleBlock* inputs,
                 int sideChainCount) noexcept override;

    /** Gain reduction and harmonics (each query lets them fall back), input and output levels,
        in dB; see Meter. Any thread. */
    float getMeter(int index) noexcept override;

private:
    void applyControl(int index, float value, float normalised) noexcept override;
    void controlsApplied() noexcept override;
    void applyUnitControl(int index, float value, float normalised) noexcept;
    void updateRates() noexcept override;
    void updateSolo() noexcept override;
    void processCore(SampleBlock* outputs, const SampleBlock* inputs, int sideChainCount) noexcept;
    void processMidSide(SampleBlock* outputs, const SampleBlock* inputs, int sideChainCount,
                        float wet, float dry) noexcept;
    void processLeftRight(SampleBlock* outputs, const SampleBlock* inputs, int sideChainCount,
                          float wet, float dry) noexcept;

    DriveCompressorUnit units[3]; // left/right, mid, side
    GainGlide parallelMix = GainGlide::at(0.0f);
    GainGlide masterInGain, masterOutGain;
    float dryOutputGain = 1.0f, drySideOutputGain = 1.0f;
    bool dryBypassesOutput = false;
    bool ratesChanged = false; // by the rows of the block's controls

    SampleBlock midPair[2], sidePair[2], wetMid, wetSide;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InputDriveCompr)
};
