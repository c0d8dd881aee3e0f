#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/models/common/GainGlide.h"
#include "dsp/models/compressors/CompressorModel.h"
#include "dsp/models/compressors/DualThresholdChannel.h"

#include <atomic>

/** The dual-threshold variable-gain compressor (engine type 404): two channels, each with a
    gain element that falls linearly with the detector's control voltage, a "Threshold" and a
    "DC Threshold", six time-constant modes, a side-chain high-pass, its own level and an output
    stage voiced by one of three models. The channels work as left/right (optionally with a
    linked detector) or, in "Lat-Vert" mode, as mid/side. Optional 2x oversampling, a parallel
    mix and an overall level follow.

    Threads: setParameter and decayForSilence run on the message thread and only hand values
    over; process applies them at the start of its next block ("Oversampling" recomputes the
    rates there), so the channels, filters and meters belong to the audio thread. getMeter reads
    published readings from any thread. prepare runs while no audio is processed.
*/
class DualThresholdCompr : public CompressorModel<21>
{
public:
    static constexpr int type = 404;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        rightGain,
        rightThreshold,
        rightDcThreshold,
        rightMode,
        leftGain,
        leftThreshold,
        leftDcThreshold,
        leftMode,
        parallelMix,
        level,
        latVert,
        rightSidechain,
        leftSidechain,
        rightLevel,
        leftLevel,
        model,
        meterCalibration,
        meterFullScale,
        oversampling,
        stereoLink,
        harmonics
    };

    /** getMeter indexes: channel B ("Right/Side") first in each pair. */
    enum Meter
    {
        rightGainReductionMeter,
        leftGainReductionMeter,
        rightInputMeter,
        leftInputMeter,
        rightOutputMeter,
        leftOutputMeter,
        rightHarmonicsMeter,
        leftHarmonicsMeter,
        numMeters
    };

    /** The reading of a harmonics meter with no harmonics at all. */
    static constexpr float noHarmonicsDb = -10000.0f;

    DualThresholdCompr();

    void reset() noexcept override;

    using CompressorModel::process;

    /** One block; inputs holds the main blocks followed by sideChainCount (0 to 2) side-chain
        blocks that the detectors follow instead of the main inputs. */
    void process(SampleBlock* outputs, const SampleBlock* inputs,
                 int sideChainCount) noexcept override;

    /** Gain reduction (each query lets it fall back by 4 %), input, output and harmonics
        levels in dB; see Meter. Any thread. */
    float getMeter(int index) noexcept override;

    /** getMeter (b) for kind 3; 0 otherwise. */
    float query(int kind, int a, int b) noexcept override;

private:
    /** As CompressorModel's; "Oversampling" is on above 0.5. */
    void takeParameter(int index, float value, float normalised) noexcept override;
    void applyControl(int index, float value, float normalised) noexcept override;
    void updateRates() noexcept override;
    void processCore(SampleBlock* outputs, const SampleBlock* inputs, int sideChainCount) noexcept;
    void processMono(SampleBlock* outputs, const SampleBlock* inputs, int sideChainCount) noexcept;
    void processLatVert(SampleBlock* outputs, const SampleBlock* inputs,
                        int sideChainCount) noexcept;
    void processLeftRight(SampleBlock* outputs, const SampleBlock* inputs,
                          int sideChainCount) noexcept;
    float compressMetered(int c, SampleBlock& out, const SampleBlock& in,
                          const SampleBlock& sideChain) noexcept;
    void saturateMetered(int c, SampleBlock& io, float x) noexcept;

    // The frame's meters: inputs and outputs of A (left) and B (right).
    DualThresholdChannel channelA, channelB; // "Left/Mid", "Right/Side"
    DualThresholdChannel* channelOf[2] = {&channelA, &channelB};
    GainGlide levelGain;
    GainGlide mix;
    bool latVertOn = true, stereoLinkOn = false;

    SampleBlock encoded[2], detectors[2], compressed[2], dry;

    std::atomic<bool> publishedLatVert{true};
    std::atomic<float> publishedGainDb[2] = {}; // "Gain" of A and B, for the input meters

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DualThresholdCompr)
};
