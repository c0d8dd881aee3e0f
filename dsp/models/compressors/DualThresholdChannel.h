#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/common/GainGlide.h"
#include "dsp/models/common/SharedReading.h"

/** One channel of the dual-threshold variable-gain compressor: a gain element that falls
    linearly with a control voltage, a detector that charges a network of up to three capacitors
    through a diode biased by the "DC Threshold" (six time-constant modes), a side-chain
    high-pass, the channel's output level, and an output stage (drive clipper, even harmonics and
    equalisation) voiced by one of three models.

    Audio thread only, except the published readings gainReductionDb and harmonicsLevel, which
    any thread may read (and the gain reduction let fall back).
*/
class DualThresholdChannel
{
public:
    static constexpr int numModes = 6;
    static constexpr int numModels = 3;

    DualThresholdChannel() noexcept;

    /** The processing rate (Hz): the filters follow it, and the time constants and voicing are
        recomputed; detector and filter states stay. */
    void setRate(float rate) noexcept;

    /** Clears the detector's capacitors, the filter histories and the readings. */
    void reset() noexcept;

    /** Time-constant mode 0..5 (clamped). */
    void setTimeConstantMode(int mode) noexcept;

    /** Voicing model 0..2 (clamped); secondChannel picks the second channel's variant. */
    void setModel(int model, bool secondChannel) noexcept;

    /** Side-chain high-pass corner in Hz; below 32 Hz the detector is unfiltered. */
    void setSidechainFrequency(float hz) noexcept;

    /** Compresses in into out, the detector following sideChain (which may be in itself);
        returns the channel's output level for this block. */
    float compress(SampleBlock& out, const SampleBlock& in, const SampleBlock& sideChain) noexcept;

    /** The output stage in place on io; x is the output level the harmonics scale with. */
    void saturate(SampleBlock& io, float x) noexcept;

    /** The control voltage of the main capacitor. */
    double getControlVoltage() const noexcept { return controlVoltage; }

    float gainFactor = 1.0f;     ///< linear "Gain"
    GainGlide outputLevel;       ///< linear "Level"
    float thresholdGain = 0.0f;  ///< normalised "Threshold" x 3.5
    float dcThreshold = 0.2f;    ///< normalised "DC Threshold" x 0.4 + 0.05
    float drive = 1.0f;          ///< linear "Harmonics"
    SharedReading gainReductionDb; ///< dB of the gain element at the end of the last block
    SharedReading harmonicsLevel;  ///< the harmonics' decaying peak

private:
    void updateVoicing() noexcept;
    void updateTimeConstants() noexcept;
    void designSidechainHighpass() noexcept;

    double couplingA = 0.0, couplingB = 0.0;
    double stepMain = 0.0, stepA = 0.0, stepB = 0.0;
    double dischargeConductance = 0.0;
    double controlVoltage = 0.0, storeA = 0.0, storeB = 0.0;
    BiquadSection outputShelf, drivePeak, outputPeak;
    FirstOrderSection outputHighpass, sidechainHighpass;
    float sidechainFrequency = 40.0f;
    Clipper driveClipper, thresholdKnee;
    float sampleRate = 44100.0f;
    int timeConstantMode = 0;
    int model = 0;
    bool secondChannel = false;
    float evenHarmonics = 0.25f;
    float harmonicsAccumulator = 0.0f;
    SampleBlock detector, harmonics;
};
