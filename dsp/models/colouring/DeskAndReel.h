#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/models/colouring/DeskColourDSP.h"
#include "dsp/models/colouring/ReelMachineDSP.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/PublishedMeter.h"
#include "dsp/models/common/TableModel.h"

#include <atomic>

/** A console channel, a tape machine and a console mix bus in a row (engine type 407): two
    embedded console sub-models, the first in channel mode and the second in bus mode, around
    an embedded tape machine. Its 20 controls map onto theirs; it adds an output gain between
    tape and bus ("Mix Level"), the power switches of the console and of the tape, and a meter
    on the tape's output.

    Threads: setParameter only hands values over (PendingControls); process routes them to the
    sub-models at the start of its next block, so the sub-models and the power states are
    driven by the audio thread alone. getMeter reads published atomics; getInfo reads the
    requested oversampling from an atomic.
*/
class DeskAndReel : public TableModel
{
public:
    static constexpr int type = 407;
    static constexpr int numParameters = 20;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        consolePower,
        consoleModel,
        inputTrim,
        micPre,
        mixLevel,
        tolerance,
        instanceCount,
        meterInputMode,
        meterOutputMode,
        tapePower,
        recLevel,
        playBackLevel,
        tapeSpeed,
        bias,
        wowFlutter,
        meterTapeMode,
        meterTapeInOut,
        meterCalibration,
        meterFullScale,
        oversampling
    };

    /** getMeter indices. */
    enum Meter
    {
        channelMeter,
        tapeMeter, ///< the tape's input or output by "Meter Tape In/Out"
        busMeter,
        tapeInputMeter,
        tapeOutputMeter
    };

    DeskAndReel();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;
    float getMeter(int index) noexcept override;
    void setActive(int newActive) noexcept override;
    void decayForSilence(int milliseconds) noexcept override;

private:
    void takeParameter(int index, float value, float normalised) noexcept override;
    void applyControls(uint32_t changed) noexcept;
    void route(int index, float value) noexcept;
    void applyConsolePower(bool on) noexcept;
    void applyTapePower(bool on) noexcept;
    static float louderDb(TEffect& model) noexcept;

    ModelChannels channels;
    DeskColourDSP channelDesk, busDesk;
    ReelMachineDSP reel;
    PublishedMeter tapeOutMeter;
    std::atomic<float> tapeOutReading{0.01f};
    LevelGlide outputGain;
    bool consolePowered = true, consolePowerSwitch = true, tapePowerSwitch = true;
    bool reelRunning = true; ///< the reel's active flag
    std::atomic<bool> meterTapeOut{false};
    SampleBlock scratch[2];

    PendingControls<numParameters> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeskAndReel)
};
