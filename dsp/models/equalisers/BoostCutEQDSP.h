#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/dynamics/SaturationStage.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/Oversampler.h"
#include "dsp/interpolators/ValueGlide.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"
#include "dsp/models/equalisers/BoostCutCurve.h"
#include "dsp/models/equalisers/BoostCutSettings.h"

#include <atomic>

/** A passive program equaliser with a mid-range unit and a saturating output amplifier (engine
    type 419): input level; the program section (a low band with separate boost and attenuation
    at a stepped frequency, a high bell with its bandwidth at a stepped frequency, a stepped high
    attenuation shelf, its own level); the mid unit (two peaks and a dip at stepped frequencies,
    its own level); a third-order low cut and high cut; the output level; an optional clipper
    with a meter; a saturation stage that can run at twice the sample rate; and a fixed low bump,
    32 kHz low-pass and 9 Hz high-pass. It draws its own response curve (getDisplayData).

    Threads: setParameter and getDisplayData run on the message thread. setParameter hands
    values to the audio thread (PendingControls), which applies them at the start of its next
    block, and updates the message thread's own copy of the settings, from which the curve is
    drawn with designs of its own. getMeter reads an atomic.
*/
class BoostCutEQDSP : public TableModel
{
public:
    static constexpr int type = 419;
    static constexpr int numParameters = 26;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        cutsOn,
        inLevel,
        outLevel,
        clipper,
        midOn,
        midLevel,
        peak1Freq,
        peak1Boost,
        dipFreq,
        dipBoost,
        peak2Freq,
        peak2Boost,
        programOn,
        programLevel,
        lowBoost,
        lowAtten,
        lowCps,
        bandwidth,
        highBoost,
        highAtten,
        highKcs,
        attenSel,
        highCut,
        lowCut,
        oversampling,
        calibration
    };

    /** getDisplayData kinds. */
    enum DisplayKind
    {
        displayColumnOfFrequency = 3,
        displayFrequencyOfColumn = 5,
        displayCurve = 6
    };

    BoostCutEQDSP();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;

    /** Kind 3: the column of the frequency in buffer[0] on an axis of count columns from 22 Hz
        to 20 kHz; kind 5: the frequency of the column in buffer[0]; kind 6: copies the response
        in dB over count columns (at most 1024) into buffer and returns the number copied. Any
        other kind returns 0 and leaves buffer alone. Message thread. */
    int getDisplayData(int kind, float* buffer, int count) noexcept override;

    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;

    /** Index 0: how hard the clipper works, 0..1; any other index 0. */
    float getMeter(int index) noexcept override;

private:
    void takeParameter(int index, float value, float normalised) noexcept override;
    enum Update
    {
        updatesNone = 0,
        updatesMid = 1,
        updatesProgram = 2,
        updatesCuts = 4,
        updatesClipper = 8
    };

    /** Applies row's clamped value to settings; returns the designs it changes (Update bits). */
    static int applyRow(BoostCutSettings& settings, int row, float value) noexcept;

    void applyControls(uint32_t changed) noexcept;
    void updateMid() noexcept;
    void updateProgram() noexcept;
    void updateCuts() noexcept;
    void updateClipper() noexcept;
    bool stepProgramGlides() noexcept;
    float processChannel(int c, SampleBlock& out, const SampleBlock& in, float m, float gp,
                         float gm, float go, float q) noexcept;
    float saturateOversampled(int c, SampleBlock& out) noexcept;

    ModelChannels channels;
    float sampleRate = 44100.0f;
    BiquadSection lowCutSection[2], highCutSection[2], peak1Section[2], dipSection[2],
        peak2Section[2], programLowSection[2], programBellSection[2], bumpSection[2];
    FirstOrderSection lowCutFirstOrder[2], highCutFirstOrder[2], programShelf[2], top32k[2],
        sub9[2], lowCpsHighpass;
    LevelGlide inputGain, outputGain, midGain, programGain;
    BoostCutSettings settings; // the audio thread's
    ValueGlide highBoostGlide, highAttenGlide, lowBoostGlide, bandwidthGlide, lowAttenGlide;
    Oversampler oversamplers[2];
    SampleBlock oversampledBlocks[2];
    Clipper clipperShape;
    float clipReading = 0.0f;
    float clipRelease = 0.5f; // per block
    SaturationStage stages[2];
    SampleBlock stageScratch[2];

    PendingControls<numParameters> controls;
    std::atomic<float> meterReading{0.0f};

    BoostCutSettings drawnSettings; // the message thread's
    BoostCutCurve curve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BoostCutEQDSP)
};
