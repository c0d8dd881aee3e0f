#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/models/strip/BandDetector.h"

/** The strip's de-boxer: a compressor acting on one band (200..1000 Hz) of the signal. A
    band-pass of the summed channels drives an envelope and a gain law above the threshold; the
    gain less one scales a band-pass of each channel that is added back. A cue fades the output
    over to the detector band. Audio thread only, except while the owner prepares. */
class DeBoxer
{
public:
    /** Ratio, times and Q of multiband model 0..5 (clamped). */
    void setModel(int model) noexcept;
    void prepare(int numChannels, float sampleRate) noexcept;
    void reset() noexcept;

    /** "De-box Amount" 0..15 dB: the threshold falls by 1.5 times it. */
    void setAmountDb(float dB) noexcept;
    void setFrequency(float hz) noexcept;
    void setCue(bool on) noexcept { cueTarget = on ? 1.0f : 0.0f; }

    /** Blocks of in into out, for the prepared channels. */
    void process(SampleBlock* out, const SampleBlock* in) noexcept;

    /** The gain of the last sample (1 = no reduction). */
    float getDisplayGain() const noexcept { return displayGain; }
    float getThreshold() const noexcept { return threshold; }

private:
    void updateTimes() noexcept;
    void designBandPasses() noexcept;

    int channels = 1;
    float sampleRate = 44100.0f;
    BandDetector detector;
    BiquadSection band[2];
    float attack = 0.0f, release = 0.0f;
    float gain = 1.0f;
    float threshold = 1.0f, exponent = -0.70588237f;
    float frequency = 500.0f, q = 0.4f;
    float attackSeconds = 0.02f, releaseSeconds = 0.5f;
    float displayGain = 1.0f;
    float cueCurrent = 0.0f, cueTarget = 0.0f, cueStep = 0.0f;
    SampleBlock detected, cueSignal, gainMinusOne;
};
