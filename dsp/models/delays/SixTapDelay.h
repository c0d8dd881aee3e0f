#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/delay/BasicDelay.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/dynamics/MeterBallistics.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"
#include "dsp/models/delays/AgeColouring.h"
#include "dsp/models/delays/TapTiming.h"
#include "dsp/models/echo/SustainCompr.h"
#include "dsp/modulation/Lfo.h"

#include <atomic>

/** The six-tap stereo delay (engine type 414): one line per channel with six read taps each,
    every tap switched on or off and sent to either output; regeneration from one tap or from
    the whole tap mix through a shelving high-cut; an "Age" colouring of the input; a swept and
    wandering delay time in three modes (continuous with gliding taps, fixed, tempo-synced, the
    last two changed through a fade); the echo's sustain compressor on the wet signal; an input
    meter.

    Threads: setParameter and setBpm run on the message thread and only hand values over
    (PendingControls, an atomic tempo); process applies them at the start of its next block, so
    every member below is written by the audio thread alone (and by prepare, while no audio
    runs). setActive comes from the facade on the audio thread. getMeter reads values that
    process publishes as atomics.
*/
class SixTapDelay : public TableModel
{
public:
    static constexpr int type = 414;
    static constexpr int numParameters = 44;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        inLevel,
        inputMode,
        dryLeft,
        dryRight,
        wetLeft,
        wetRight,
        outLevel,
        age,
        firstTapRow, ///< assignment, on/off per tap: taps 1..6 left, then taps 1..6 right
        regenerationOn = firstTapRow + 4 * TapTiming::numTaps,
        quantize,
        regenLevel,
        regenHiCut,
        regenTap,
        stereoMode,
        delayMode,
        delaySyncDivision,
        delayFixed,
        delayCvMix,
        delaySweep,
        delayMod
    };

    /** The rows of tap (0..5) of channel (0 left, 1 right). */
    static constexpr int assignmentRow(int channel, int tap)
    {
        return firstTapRow + 2 * (channel * TapTiming::numTaps + tap);
    }
    static constexpr int onOffRow(int channel, int tap) { return assignmentRow(channel, tap) + 1; }

    /** Samples the model adds to the caller's tail. */
    static constexpr int tailSamples = 131072;

    SixTapDelay();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    int getInfo(EffectInfo& info) noexcept override;
    void setBpm(float bpm) noexcept override;
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;
    float getMeter(int index) noexcept override;
    void setActive(int newActive) noexcept override;

private:
    void takeParameter(int index, float value, float normalised) noexcept override;

    static constexpr int numTaps = TapTiming::numTaps;
    static constexpr int lineLength = 262144;

    struct Tap
    {
        DelayItem::ReaderDelay readDelay = 0; ///< fixed point, samples x 8192
        LevelGlide gain{0.0f, 0.0f};
        int output = 0; ///< 0 left, 1 right
    };

    void applyControl(int index, float value) noexcept;
    void designHighCut() noexcept;
    void applyAge() noexcept;
    float sweepControl(bool jump) noexcept;
    void feedLines(SampleBlock* feed, float feedGain) noexcept;
    void readTaps(SampleBlock* mix, float controlValue, bool jump) noexcept;
    void prepareRegeneration(float compensation) noexcept;
    void publishMeters() noexcept;

    float sampleRate = 44100.0f;
    int numInputs = 1, numOutputs = 2;
    bool activeSwitch = true;
    bool monoInput = false;
    FirstOrderSection wanderSmoother, controlSmoother;
    Clipper lfoClipper;
    float controlMix = 0.5f, sweepPosition = 0.0f, wanderDepth = 0.0f;
    Lfo sweepLfo, wanderLfo;
    TapTiming timing;
    BasicDelay lines[2]{BasicDelay(lineLength), BasicDelay(lineLength)};
    Tap taps[2][numTaps];
    LevelGlide dry[2], wet[2]{{0.5f, 0.5f}, {0.5f, 0.5f}}, inputGain, outputGain, activeGain;
    float ageAmount = 0.0f;
    AgeColouring colouring;
    BiquadSection highCut[2];
    SustainCompr compressor;
    SampleBlock work[4]; // left, right, left regeneration, right regeneration
    SampleBlock wetBlocks[2];
    bool regenerationSwitch = false;
    float regenerationLevel = 0.0f;
    float highCutSetting = 0.5f;
    int regenerationTap = 5;
    int stereoModeIndex = 0;
    MeterBallistics inputMeter;

    PendingControls<numParameters> controls;
    std::atomic<float> pendingTempo{TapTiming::defaultTempo};
    float appliedTempo = TapTiming::defaultTempo;

    // Read by getMeter on the message thread.
    std::atomic<float> publishedInputLevel{0.0f};
    std::atomic<float> publishedTapDelays[numTaps] = {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SixTapDelay)
};
