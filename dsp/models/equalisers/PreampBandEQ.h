#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/Oversampler.h"
#include "dsp/interpolators/ValueGlide.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"

/** A console channel (engine type 408): a preamplifier with an optional clipping drive stage and
    a phase switch, a four-band equaliser computed from the component values of its circuit (a
    third-order low shelf, two bell mids and a high shelf), a third-order high-pass and low-pass,
    an output stage that adds second harmonics, an output level, a cue mode that plays one band's
    contribution alone, and 2x oversampling of both non-linear stages.

    Threads: setParameter runs on the message thread and only hands values over
    (PendingControls); process applies them and redesigns the filters at the start of its next
    block, so every filter is written by the audio thread alone.
*/
class PreampBandEQ : public TableModel
{
public:
    static constexpr int type = 408;
    static constexpr int numParameters = 24;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        gain,
        highFreq,
        highGain,
        highPower,
        mid1Freq,
        mid1Gain,
        mid1Q,
        mid1Power,
        mid2Freq,
        mid2Gain,
        mid2Q,
        mid2Power,
        lowFreq,
        lowGain,
        lowPower,
        hpfFreq,
        hpfMute,
        lpfFreq,
        lpfMute,
        cue,
        phase,
        eqPower,
        level,
        oversampling
    };

    /** Cue values: the band heard alone. */
    enum Cue
    {
        cueNone,
        cueLow,
        cueMid2,
        cueMid1,
        cueHigh
    };

    /** The latency of each oversampled stage; the model reports both. */
    static constexpr int stageLatencySamples = 3;

    PreampBandEQ();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;
    float getMeter(int index) noexcept override;

    /** The preamplifier's linear gain for "Gain" v (0..1): -12..+12 dB over 0..0.4 (clean) and
        over 0.6..1 (driven); 0 in between. */
    static float preampGainFor(float v) noexcept;

    /** Whether "Gain" v switches the drive stage in. */
    static bool drivesFor(float v) noexcept { return v >= 0.6f; }

private:
    void takeParameter(int index, float value, float normalised) noexcept override;
    /** The controls the audio thread works from (0..1 unless stated). */
    struct Controls
    {
        float highFreq = 0.5f, highGain = 0.5f, mid1Freq = 0.5f, mid2Freq = 0.5f;
        float mid1Gain = 0.5f, mid2Gain = 0.5f, mid1Q = 0.5f, mid2Q = 0.5f;
        float hpfFreq = 0.5f, lpfFreq = 0.5f;
        bool highOff = false, mid1Off = false, mid2Off = false, lowOff = false;
        bool hpfMute = false, lpfMute = false;
        int cue = cueNone;
        bool eqOff = false, preampDrive = false;
        float preampGain = 1.0f, phase = 1.0f;
    };

    void applyControls(uint32_t changed) noexcept;
    void updateLowBand() noexcept;
    void updateMidBand(BiquadSection* sections, bool off, int bandCue, float gainControl,
                       float freqControl, float qControl) noexcept;
    void updateMid1() noexcept;
    void updateMid2() noexcept;
    void updateHighBand() noexcept;
    void updateHighpass() noexcept;
    void updateLowpass() noexcept;
    void updateSaturationLowpass() noexcept;
    void updateBands() noexcept;

    void bypass(SampleBlock* outputs, const SampleBlock* inputs) noexcept;
    void processCued(SampleBlock* outputs, const SampleBlock* inputs, float gi, float go) noexcept;
    void processChannel(int c, SampleBlock& out, const SampleBlock& in, float gi,
                        float go) noexcept;
    void driveStage(int c, SampleBlock& out) noexcept;
    void driveStageOversampled(int c, SampleBlock& out) noexcept;
    void outputStage(int c, SampleBlock& out) noexcept;
    void outputStageOversampled(int c, SampleBlock& out) noexcept;

    ModelChannels channels;
    float sampleRate = 44100.0f;
    BiquadSection lowSection[2], mid1Section[2], mid2Section[2], highSection[2];
    BiquadSection hpfSection[2], lpfSection[2];
    BiquadSection inputSaturationLowpass[2], outputSaturationLowpass[2];
    FirstOrderSection lowFirstOrder[2], hpfFirstOrder[2], lpfFirstOrder[2];
    FirstOrderSection inputDcBlocker[2], outputDcBlocker[2];
    LevelGlide inputGain, outputGain;
    ValueGlide lowGainGlide{0.5f, 0.5f, false, 0, 0};
    ValueGlide lowFreqGlide{0.5f, 0.5f, false, 0, 0};
    Controls bands;
    Clipper inputClipper, outputClipper;
    bool oversamplingOn = false;
    Oversampler inputOversamplers[2], outputOversamplers[2];
    SampleBlock scratchBlock;
    alignas(16) float oversampledBuffer[2 * SampleBlock::numSamples] = {};
    alignas(16) float harmonicBuffer[2 * SampleBlock::numSamples] = {};

    PendingControls<numParameters> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PreampBandEQ)
};
