#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/delay/BasicDelay.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/Oversampler.h"
#include "dsp/models/colouring/ChannelMeters.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"
#include "dsp/modulation/Lfo.h"

/** A tape recorder on one or two channels: the record level drives a sine-knee saturation
    between record pre-emphasis and playback de-emphasis, three tape speeds and two bias
    settings shape the response, tape hiss and mains hum can be added, and wow and flutter vary
    a short delay with a smoothed random drift of the tape speed.

    A sub-model: the registry does not build it; owners embed it and drive it through its
    TEffect operations. The active flag is its power switch (off copies the input).

    Threads: setParameter only hands values over (PendingControls) and may be called from any
    thread; process applies them at the start of its next block, so every filter and setting is
    written by the audio thread alone. getMeter reads published atomics; decayForSilence is
    carried out at the next block. The hiss and the random drift draw from the library's shared
    generator on the audio thread.
*/
class ReelMachineDSP : public TableModel
{
public:
    static constexpr int numParameters = 11;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        recLevel,
        playBackLevel,
        tapeSpeed,
        bias,
        noiseLevel,
        meterMode,
        wowFlutter,
        meterCalibration,
        meterFullScale,
        oversampling,
        blend
    };

    /** The dB that getMeter reports for a reading below 0.0001. */
    static constexpr float silentMeterDb = -10001.5f;

    ReelMachineDSP();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;
    float getMeter(int index) noexcept override;
    void decayForSilence(int milliseconds) noexcept override;

    /** Off, the level meters are not run (for an owner that never reads them): they stay
        where they were and cost nothing. Set before processing starts. */
    void setMetering(bool on) noexcept { metering = on; }

private:
    void takeParameter(int index, float value, float normalised) noexcept override;

    /** One mains-hum partial: a rotating phasor in double precision. */
    struct HumOscillator
    {
        double x = 1.0, y = 0.0;
        double sinW = 0.0, cosW = 1.0;
        int age = 0;
    };

    static constexpr int numHumPartials = 4;
    static constexpr int wowLineLength = 16384;

    void applyControls(uint32_t changed) noexcept;
    void updateTape() noexcept;
    void updateLfoRates() noexcept;
    /** From the pre-emphasis to the low-mid dip, channel by channel or as a pair in AVX2
        lanes; the same results. */
    void processChannels(SampleBlock* outputs, float playbackScale) noexcept;
    void processPairWithAvx2(SampleBlock* outputs, float playbackScale) noexcept;
    void saturate(int c, SampleBlock& block) noexcept;
    /** The block's hiss and hum of each channel into humBlocks, and its gain into hissGain. */
    void renderHissAndHum() noexcept;
    void renderHum() noexcept;
    void applyWowAndFlutter(SampleBlock* outputs) noexcept;
    float nextDelaySamples() noexcept;

    float sampleRate = 1.0f;
    ModelChannels channels;
    SampleBlock humBlocks[2], noiseBlock;
    int biasSetting = 0, speedSetting = 0;
    BiquadSection noiseShaper[2], lowMidDip[2];
    FirstOrderSection tapeLowpass[2], tapeHighpass[2], preEmphasis[2], deEmphasis[2];
    LevelGlide recordGain, playbackGain, noiseGain;
    ChannelMeters meters;
    bool metering = true;
    Clipper saturation;
    bool noiseOn = false;
    float hissGain = 0.0f;
    HumOscillator hum[numHumPartials];
    float wowDepth = 0.0f;
    DelayItem::ReaderDelay wowDelay = 0;
    BasicDelay wowLines[2]{BasicDelay(wowLineLength), BasicDelay(wowLineLength)};
    Lfo wowLfo, wowWanderLfo, flutterLfo, flutterWanderLfo;
    BiquadSection wowSmoother, flutterSmoother;
    bool oversamplingOn = false;
    Oversampler oversamplers[2];
    alignas(16) float upsampled2x[2 * SampleBlock::numSamples] = {};
    alignas(16) float upsampled4x[4 * SampleBlock::numSamples] = {};

    PendingControls<numParameters> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReelMachineDSP)
};
