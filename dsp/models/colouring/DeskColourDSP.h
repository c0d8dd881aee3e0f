#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/delay/BasicDelay.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/colouring/ChannelMeters.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"

/** The colour of an analogue mixing console on one or two channels: a low-frequency sag, a
    drive stage with an asymmetric sine knee, the console model's tone filters, an output
    ceiling, a 13 Hz high-pass pair and, in stereo, a delayed crosstalk between the channels.
    "Tolerance" detunes the two channels by a table of component sets chosen by an instance
    number; the same class serves as channel strip or mix bus ("Channel/Bus").

    A sub-model: the registry does not build it; owners embed it and drive it through its
    TEffect operations. "Power" 0 passes the input through unchanged.

    Threads: setParameter only hands values over (PendingControls) and may be called from any
    thread; process applies them at the start of its next block, so every filter and setting is
    written by the audio thread alone. getMeter reads published atomics; decayForSilence is
    carried out at the next block.
*/
class DeskColourDSP : public TableModel
{
public:
    static constexpr int numParameters = 10;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        consoleModel,
        inputTrim,
        mixLevel,
        tolerance,
        meterMode,
        instanceCount,
        power,
        channelOrBus,
        meterCalibration,
        meterFullScale
    };

    /** The dB that getMeter reports for a reading below 0.0001. */
    static constexpr float silentMeterDb = -10000.0f;

    /** The share of the sample rate below which the presence filter is kept, so that its
        prewarped design stays sound at low rates. */
    static constexpr float presenceLimit = 0.49f;

    DeskColourDSP();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;
    float getMeter(int index) noexcept override;
    void decayForSilence(int milliseconds) noexcept override;

private:
    void takeParameter(int index, float value, float normalised) noexcept override;

    /** One channel's tolerance factors (p, q, r, s). */
    struct Tolerances
    {
        float p = 1.0f, q = 1.0f, r = 1.0f, s = 1.0f;
    };

    void applyControls(uint32_t changed) noexcept;
    void updateFilters(int model) noexcept;
    Tolerances tolerancesOf(int channel) const noexcept;
    void colourChannel(int c, SampleBlock& out, const SampleBlock& in, float gain,
                       float mix) noexcept;
    void addCrosstalk(SampleBlock* outputs) noexcept;

    float sampleRate = 1.0f;
    ModelChannels channels;
    int currentModel = -1;
    float mixLevelDb = 0.0f;
    bool toleranceOn = true;
    int instance = 0, powerSetting = 1, busMode = 0;
    LevelGlide trimGlide, mixGlide;
    float sagAmount = 4.0f;
    float crosstalkGain = 0.0f;
    int crosstalkDelay = 0;
    BasicDelay crosstalkLines[2]{BasicDelay(1024), BasicDelay(1024)};
    ChannelMeters meters;
    Clipper driveClipper, ceilingClippers[2], sagLimiter;
    BiquadSection sagLowpass[2], presenceFilter[2], toneFilter[2];
    FirstOrderSection highpassA[2], highpassB[2], preEmphasis[2], deEmphasis[2],
        crosstalkHighpass[2];
    SampleBlock dry, crosstalkBlocks[2];

    PendingControls<numParameters> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeskColourDSP)
};
