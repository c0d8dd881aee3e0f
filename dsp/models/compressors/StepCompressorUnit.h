#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/common/GainGlide.h"
#include "dsp/models/common/SharedReading.h"

/** One channel set of the stepped-control bus compressor: a feed-back detector that charges a
    capacitor through the attack resistor and discharges it through the release resistor (with a
    second, slow capacitor for the "auto" release position), stepped attack, ratio and release
    laws between switch positions, a side-chain high-pass, and a gain element of -7.68 dB per
    unit of control voltage.

    Audio thread only, except gainReductionDb, which any thread may read and let fall back.
*/
class StepCompressorUnit
{
public:
    StepCompressorUnit() noexcept;

    /** The unit's rate and channel count (1 or 2 detector channels); redesigns the filters and
        recomputes the capacitor steps. */
    void prepare(int numChannels, float sampleRate) noexcept;

    /** Clears the filter histories, the capacitor voltages and the gain reduction. */
    void reset() noexcept;

    /** "Threshold" at its normalised position n. */
    void setThreshold(float n) noexcept;

    /** The attack, ratio and release laws at the normalised knob position n. */
    void setAttack(float n) noexcept;
    void setRatio(float n) noexcept;
    void setRelease(float n) noexcept;

    /** Side-chain high-pass corner in Hz; 20 Hz or below leaves the detector unfiltered. */
    void setSidechainFrequency(float hz) noexcept;

    /** Compresses the unit's channels of inputs into outputs; the detector follows detectors[0]
        (and detectors[1] with two channels), which may be the inputs themselves. */
    void process(SampleBlock* outputs, const SampleBlock* inputs,
                 const SampleBlock* const* detectors) noexcept;

    GainGlide inputGain, makeUp; ///< "Gain"; "Make-up", whose scaleA is the solo factor
    SharedReading gainReductionDb;

    // The laws' results, read by tests and the owner.
    float ratioGain = 13.986007f;
    float thresholdOffset = 0.10310636f;
    float attackResistance = 17552.998f;
    float releaseResistance = 482425.0f;
    bool autoRelease = false;
    double mainVoltage = 0.0, slowVoltage = 0.0;

private:
    void updateSteps() noexcept;
    void designSidechainFilters() noexcept;

    float sampleRate = 44100.0f;
    int channels = 2;
    Clipper ratioKnee, attackKnee;
    FirstOrderSection controlSmoother;
    FirstOrderSection sidechainHighpass[2];
    float controlFeedback = 0.042f;
    double attackStepMain = 0.0, attackStepSlow = 0.0;
    double releaseStepMain = 0.0, releaseStepSlow = 0.0;
    float sidechainFrequency = 10.0f;
    float controlVoltage = 0.0f;
    SampleBlock detectorBlocks[2], control;
};
