#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/dynamics/MeterBallistics.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/Oversampler.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"

#include <atomic>

/** A tube-style distortion (engine type 329) with ten distortion types: a sine-knee transfer
    curve whose asymmetry, drive and level follow "Bias" through per-type tables, an operating
    point that sags when negative peaks are clipped, folding of the clipped excess, a tone peak
    per type, two post filters, output damping, a parallel dry mix and a VU input meter. The
    curve always runs at four times the sample rate (cubic up, half-band down: 4 samples of
    latency). A change of type fades the wet path out over 20 ms and the new type in over
    300 ms.

    Threads: setParameter and decayForSilence run on the message thread and only hand values
    over; process applies them at the start of its next block, so every filter and glide is
    written by the audio thread alone. getMeter may be called from any thread.
*/
class DriveDistortion : public TableModel
{
public:
    static constexpr int type = 329;
    static constexpr int numParameters = 11;
    static constexpr int latency = 4;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        drive,
        overdrive,
        distType,
        bias,
        filter,
        level,
        outputDamping,
        parallel,
        meterCalibration,
        meterFullScale,
        filterHpf
    };

    DriveDistortion();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    /** One block; outputs may be the inputs. */
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;
    float getMeter(int index) noexcept override;
    void decayForSilence(int milliseconds) noexcept override;

    /** The transfer curve in use (audio thread, or while none runs). */
    const Clipper& transferCurve() const noexcept { return curve; }

    /** The operating-point offset of channel 0 or 1 (audio thread, or while none runs). */
    float sagOffset(int channel) const noexcept { return sag[channel]; }

private:
    void takeParameter(int index, float value, float normalised) noexcept override;
    int reportedLatency() const noexcept override;

    enum Fade
    {
        steady,
        fadingOut,
        fadingIn
    };

    void applyControls(uint32_t changed) noexcept;
    void updateDrive() noexcept;
    void updateCurve() noexcept;
    void updateFilters() noexcept;
    void stepShape() noexcept;
    float stepFade() noexcept;
    void processMeter(const SampleBlock* inputs, float inputScale) noexcept;
    void shapeChannel(int c, float inputScale) noexcept;
    void bypass(SampleBlock* outputs, const SampleBlock* inputs) noexcept;

    float sampleRate = 44100.0f;
    ModelChannels channels;
    Oversampler oversamplers[2];
    alignas(16) float dryBuffer[4 * SampleBlock::numSamples] = {};
    alignas(16) float wetBuffer[4 * SampleBlock::numSamples] = {};
    SampleBlock scratch;
    float sag[2] = {1.0e-6f, 1.0e-6f};
    MeterBallistics meter;

    float driveDb = 0.0f, biasAmount = 0.0f;
    bool overdriveOn = false;
    int currentType = 0, filterPosition = 0, filterHpfPosition = 0;

    LevelGlide driveGain, levelGain, typeLevel, damping, parallelAmount;
    float typeGain = 1.0f;

    FirstOrderSection inputHighpass[2];
    BiquadSection filterSection[2], filterHpfSection[2], toneSection[2];

    float shapeCurrent = 0.2f, shapeTarget = 0.2f;
    float sagAmount = 0.0f, foldAmount = 0.0f;
    float upperKneeFactor = 0.45f, lowerKneeFactor = 0.25f;
    Clipper curve;

    Fade fade = steady;
    float fadePosition = 1.0f;
    bool firstBlock = true;

    PendingControls<numParameters> controls;
    std::atomic<int> pendingSilenceMs{0};
    std::atomic<float> meterReading{1.0e-6f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DriveDistortion)
};
