#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/Oversampler.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"

/** A stepped three-band equaliser (engine type 405) built from the component values of a
    passive-style circuit: a low shelf, a mid bell with three Q settings, a high band (a
    first-order shelf when cutting, a bell-shaped boost when boosting), a third-order high-pass
    and low-pass, a fixed input shelf, a second-harmonic colouring path that can run at twice
    the sample rate, and input and output gains. Every control is a switch.

    Threads: setParameter runs on the message thread and only hands values over
    (PendingControls); process applies them and redesigns the filters at the start of its next
    block, so every filter is written by the audio thread alone.
*/
class SwitchedEQ : public TableModel
{
public:
    static constexpr int type = 405;
    static constexpr int numParameters = 12;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        highFreq,
        highGain,
        midFreq,
        midGain,
        midQ,
        lowFreq,
        lowGain,
        hpf,
        lpf,
        inGain,
        outLevel,
        oversampling
    };

    /** The gain position that leaves the mid and high bands flat. */
    static constexpr int flatGain = 5;

    SwitchedEQ();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;
    float getMeter(int index) noexcept override;

private:
    void takeParameter(int index, float value, float normalised) noexcept override;
    /** The switch positions the audio thread works from. */
    struct Switches
    {
        int lowFreq = 1, lowGain = 5, midFreq = 5, midGain = flatGain, midQ = 1, highFreq = 1,
            highGain = flatGain, hpf = 0, lpf = 0;
    };

    void applyControls(uint32_t changed) noexcept;
    void updateLowBand() noexcept;
    void updateMidBand() noexcept;
    void updateHighBand() noexcept;
    void updateHighpass() noexcept;
    void updateLowpass() noexcept;
    void updateSaturationLowpass() noexcept;
    void processChannel(int c, SampleBlock& out, const SampleBlock& in, float gi,
                        float go) noexcept;
    void squareOversampled(int c, SampleBlock& out) noexcept;

    ModelChannels channels;
    float sampleRate = 44100.0f;
    BiquadSection lowSection[2], midSection[2], highSection[2], hpfSection[2], lpfSection[2];
    BiquadSection saturationLowpass[2];
    FirstOrderSection inputStage[2], hpfFirstOrder[2], lpfFirstOrder[2], harmonicHighpass[2];
    SampleBlock saturationBlock;
    Oversampler oversamplers[2];
    alignas(16) float oversampledBuffer[2 * SampleBlock::numSamples] = {};
    Switches switches;
    LevelGlide inputGain, outputGain;
    bool oversamplingOn = false;

    PendingControls<numParameters> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SwitchedEQ)
};
