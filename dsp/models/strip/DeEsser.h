#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/dynamics/EnvelopeFollower.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"

#include <cmath>

/** The strip's de-esser: the ratio of the high band's envelope to the full band's measures the
    sibilance, which deepens a dip section at 1.8 times the frequency, redesigned per sample. A
    cue fades the output over to the high band. Audio thread only, except while the owner
    prepares. */
class DeEsser
{
public:
    /** The followers' attack and release times of multiband model 0..5 (clamped). */
    void setModel(int model) noexcept;
    void prepare(int numChannels, float sampleRate) noexcept;
    void reset() noexcept;

    /** "De-esser Amount" 0..15 dB. */
    void setAmountDb(float dB) noexcept { amount = std::pow(10.0f, dB / 20.0f) - 1.0f; }
    void setFrequency(float hz) noexcept;
    void setCue(bool on) noexcept { cueTarget = on ? 1.0f : 0.0f; }

    /** Blocks of in into out, for the prepared channels. */
    void process(SampleBlock* out, const SampleBlock* in) noexcept;

    /** The dip factor of the block's first sample (1 = no dip). */
    float getDisplayDip() const noexcept { return displayDip; }

private:
    void designHighpass() noexcept;

    int channels = 1;
    float sampleRate = 44100.0f;
    EnvelopeFollower fullBand, highBand;
    BiquadSection highpass[2], dip[2];
    FirstOrderSection measureLowpass;
    float frequency = 5000.0f, amount = 0.0f, displayDip = 1.0f;
    float cueCurrent = 0.0f, cueTarget = 0.0f, cueStep = 0.0f;
    SampleBlock high[2], fullEnvelope, highEnvelope, measure;
    SampleBlock dipB0, dipB1, dipB2, dipA2; // the dip's design per sample of the block
};
