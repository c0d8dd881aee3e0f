#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/common/GainGlide.h"
#include "dsp/models/common/SharedReading.h"
#include "dsp/models/compressors/PiecewiseCurve.h"

/** One path of the optical levelling amplifier: a detector voltage drives a photo-resistor
    that sets a voltage divider in the audio path; the detector follows the divided signal
    with a release that slows as the cell recovers. The unit also holds a harmonics stage (a
    clipper residue between the model's equalisers), used on the channel inputs.

    Threads: every setter, saturate and process run on the audio thread (the owning model
    latches its controls once per block). The gain-reduction and harmonics readings are
    SharedReadings, which the meter queries read and let fall from the message thread.
*/
class LevelerUnit
{
public:
    LevelerUnit() noexcept;

    /** Sets the channel count (1 or 2) and processing rate (Hz): every filter's rate, the
        side-chain filter, the model's voicing and the time constants; states stay. */
    void prepare(int numChannels, float rate) noexcept;

    /** Clears every filter history, the readings and the cell voltage, and darkens the cell
        (1 megohm). */
    void reset() noexcept;

    /** "Gain" at its normalised position: linear to silence below 10 %, else 28 dB over the
        travel. */
    void setGainPosition(float position) noexcept;

    /** "Peak Reduction" at its normalised position: up to 34 dB of detector drive. */
    void setReductionPosition(float position) noexcept;

    /** 0 compress, 1 limit. */
    void setLimitMode(int mode) noexcept { limitMode = mode; }

    /** 0 or 1: the equalisers, emphasis, attack time and harmonics drive. */
    void setModel(int newModel) noexcept;

    /** The detector's side-chain filter for w = 1 - the normalised "Sidechain". */
    void setSidechain(float w) noexcept;

    /** The factor on every time constant (the attack time divides by it). */
    void setTimeConstantModifier(float modifier) noexcept;

    /** The linear drive of the harmonics stage. */
    void setHarmonicsGain(float gain) noexcept { harmonicsGain = gain; }

    /** The gain glide whose scaleA is the solo factor. */
    GainGlide& gainGlide() noexcept { return gain; }

    /** The harmonics stage on one block in place. */
    void saturate(SampleBlock& io) noexcept;

    /** saturate of two units (the channels of a pair) in one pass, with the same results. */
    static void saturateTwo(LevelerUnit& first, SampleBlock& firstIo, LevelerUnit& second,
                            SampleBlock& secondIo) noexcept;

    /** One block of the unit's channels from inputs into outputs. Without sideChain the
        detector follows inputs[0] (and inputs[1]); with it inputs[channels] (and
        inputs[sideChain + 1] for a two-channel unit). */
    void process(SampleBlock* outputs, const SampleBlock* inputs, int sideChain) noexcept;

    /** The gain reduction shown, in dB; the query then multiplies it by 0.96. */
    float takeGainReductionDb() noexcept;

    /** The harmonics level after the query's fall of 2 %. */
    float takeHarmonicsLevel() noexcept;

private:
    void updateTimeConstants() noexcept;
    float* startHarmonics(const SampleBlock& io) noexcept;
    void finishHarmonics(SampleBlock& io) noexcept;
    void runCell(const float* detected) noexcept;
    void updateGainReduction() noexcept;

    float sampleRate = 44100.0f;
    int channels = 1;
    GainGlide reductionDrive, gain;
    float reductionPosition = 0.0f;
    SampleBlock detector, secondDetector, dividerGains, cellExcess, emphasis;
    Clipper harmonicsClipper, cellKnee;
    float sidechainAmount = 0.0f;
    BiquadSection detectorFilter[2];
    double cellVoltage = 0.0;
    double attackCoefficient = 0.0, fastRelease = 0.0, slowRelease = 0.0;
    PiecewiseCurve<double, 16> middleZoneReleases; // over the cell voltage
    float gainReductionState = 0.0f;               // dB
    float meterRise = 0.0f, meterFall = 0.0f;
    int limitMode = 0;
    int model = 0;
    FirstOrderSection emphasisFilter[2];
    float emphasisAmount = -0.55f;
    BiquadSection preEq, postEq, harmonicsLowpass;
    FirstOrderSection harmonicsHighpass;
    float attackSeconds = 0.12f, harmonicsDrive = 1.1f;
    float timeConstantModifier = 1.0f, harmonicsGain = 1.0f;

    SharedReading gainReductionShown{0.0f}; // dB
    SharedReading harmonicsLevel{0.0f};
};
