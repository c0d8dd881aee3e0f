#pragma once

#include "dsp/analysis/SpectrumAnalyser.h"
#include "dsp/bands/MuteSoloSet.h"
#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/TEffect.h"
#include "dsp/models/common/GainGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/OversampledSlices.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/SharedReading.h"
#include "dsp/models/companders/CompanderBlend.h"
#include "dsp/models/strip/DeBoxer.h"
#include "dsp/models/strip/DeEsser.h"
#include "dsp/models/strip/ExpanderGate.h"
#include "dsp/models/strip/MicPreStage.h"
#include "dsp/models/strip/RcLimiter.h"
#include "dsp/models/strip/SpaceResponse.h"
#include "dsp/models/strip/SpaceStage.h"
#include "dsp/models/strip/StagePeaks.h"
#include "dsp/models/strip/StripCompressor.h"
#include "dsp/models/strip/StripDelay.h"
#include "dsp/models/strip/StripEqualiser.h"
#include "dsp/models/strip/TapeStage.h"

#include <atomic>
#include <memory>

/** The vocal channel strip (engine type 415): nine stages in a fixed order (mic preamp, tape,
    enhancer, de-boxer and de-esser, compressor with gate, equaliser, convolution space, echo,
    limiter), each with power and solo switches, then a master section. The mic preamp and the
    tape run at 1, 2 or 4 times the rate; the equaliser runs before or after the dynamics. The
    tape machine, the enhancer, both compressors and the echo are embedded models.

    Threads: setParameter runs on the message thread. It hands values to the audio thread
    (PendingControls), which applies them at the start of its next block, so every stage is
    written by the audio thread alone. The band switches, the equaliser's display copy and the
    spaces belong to the message thread: a space or reverb time change decodes and builds the
    new convolvers there, and the convolver adopts them lock-free (the audio thread never
    allocates or frees). Meters and display data read atomics from any thread. prepare runs
    while no audio is processed.
*/
class VoiceStripDSP : public TEffect
{
public:
    static constexpr int type = 415;
    static constexpr int numParameters = 73;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        micPrePower,
        micPreSolo,
        micPreModel,
        micGain,
        micPhase,
        micLevel,
        tapePower,
        tapeSolo,
        tapeModel,
        tapeAmount,
        tapeBlend,
        tapeLevel,
        enhancerPower,
        enhancerSolo,
        enhancerModel,
        enhancerAmount,
        enhancerLevel,
        multibandPower,
        multibandSolo,
        multibandModel,
        deBoxAmount,
        deBoxFreq,
        deEsserAmount,
        deEsserFreq,
        multibandLevel,
        comprPower,
        comprSolo,
        comprModel,
        comprAmount,
        comprTime,
        comprLfSens,
        comprLevel,
        eqPower,
        eqSolo,
        eqModel,
        eqLowCut,
        eqLowGain,
        eqLowFreq,
        eqMidGain,
        eqMidFreq,
        eqHighGain,
        eqHighFreq,
        eqLevel,
        spacePower,
        spaceSolo,
        spaceModel,
        spaceAmount,
        spaceWide,
        spaceTone,
        spaceLevel,
        delayPower,
        delaySolo,
        delayModel,
        delayAmount,
        delayTime,
        syncSpeed,
        delaySync,
        delayLevel,
        limiterPower,
        limiterSolo,
        limiterThreshold,
        masterLeft,
        masterRight,
        masterStereoMode,
        oversampling,
        eqPosition,
        micPreHpf,
        spaceDepth,
        eqHpfOn,
        deBoxCue,
        deEsserCue,
        expanderGate,
        reverbTimeMult
    };

    /** The bands of the power and solo switches, in stage order. */
    enum Band
    {
        micPreBand,
        tapeBand,
        enhancerBand,
        multibandBand,
        compressorBand,
        eqBand,
        spaceBand,
        delayBand,
        limiterBand,
        numBands
    };

    static constexpr int numCurvePoints = 325;

    VoiceStripDSP();
    ~VoiceStripDSP() override;

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    int getInfo(EffectInfo& info) noexcept override;
    float setParameterNormalised(int index, bool queryOnly, float normalised) noexcept override;
    float setParameter(int index, bool queryOnly, float value) noexcept override;

    /** Kinds 0 and 1 the analyser's points and levels, 2 the equaliser's curve in dB, 3 and 5
        conversions between frequency and curve position, 4 the bands' display states (as
        ints). Never writes more than count values. */
    int getDisplayData(int kind, float* buffer, int count) noexcept override;
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;
    float getMeter(int index) noexcept override;

    /** Stores the flag only: switching on resets nothing. */
    void setActive(int newActive) noexcept override;

    /** The loaded space's length in samples after the reverb time shortening. Message thread. */
    int getLoadedSpaceLength() const noexcept { return spaceResponse.getLoadedLength(); }

    /** The embedded echo, for reading its rows back. */
    MultiHeadDelay& getEcho() noexcept { return delay.getEcho(); }
    StripCompressor& getCompressor() noexcept { return compressor; }

private:
    void applyControl(int index, float value) noexcept;
    void applyBandSwitch(int index, float normalised);
    void loadSpace(int index, float value);
    void setOversamplingFactor(int factor) noexcept;
    void prepareFrontStages() noexcept;
    /** The mic preamp over the whole front block (numSlices blocks per channel) in place. */
    void runMicPre(float* const* channels, int numSlices) noexcept;
    /** The tape stage over one slice from x (which it may change) into y. */
    void runTape(SampleBlock* y, SampleBlock* x) noexcept;
    void processActive(SampleBlock* outputs, const SampleBlock* inputs) noexcept;
    void updateOutputReading() noexcept;
    void applyMaster(SampleBlock* outputs) noexcept;
    bool isOn(uint32_t bands, int band) const noexcept { return (bands & (1u << band)) != 0; }
    void computeCurve() noexcept;

    // Set by prepare.
    float sampleRate = 44100.0f;
    int numInputs = 1, numOutputs = 1;

    // Audio thread.
    MicPreStage micPre;
    TapeStage tape;
    CompanderBlend enhancer;
    DeBoxer deBoxer;
    DeEsser deEsser;
    GainGlide multibandLevelGlide;
    ExpanderGate gate;
    StripCompressor compressor;
    StripEqualiser equaliser;
    bool eqBeforeDynamics = false;
    SpaceStage space;
    StripDelay delay;
    RcLimiter limiter;
    GainGlide masterLeftGlide, masterRightGlide;
    bool masterMono = false;
    int factor = 1;
    OversampledSlices frontSlices;
    SampleBlock work[2], out[2];
    uint32_t bandsOn = (1u << numBands) - 1u;

    // Message thread.
    MuteSoloSet bandSwitches;
    SpaceResponse spaceResponse;
    StripEqualiser::Settings drawnEq;
    float drawnCurve[numCurvePoints] = {};

    // Shared.
    std::unique_ptr<SpectrumAnalyser> analyser;
    PendingControls<numParameters> controls;
    std::atomic<uint32_t> requestedBands{(1u << numBands) - 1u};
    std::atomic<int> requestedFactor{1};
    std::atomic<bool> curveDirty{true};
    StagePeaks peaks;
    SharedReading deBoxDisplay{1.0f}, deEsserDisplay{1.0f};
    std::atomic<float> outputReading{0.0f}, limiterCharge{0.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VoiceStripDSP)
};
