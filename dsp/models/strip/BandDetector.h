#pragma once

#include "dsp/core/BlockOps.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/filters/BiquadSection.h"

#include <cmath>

/** The detector of the strip's band dynamics (de-boxer, gate): a band-pass of twice the single
    channel or of the sum of two, and a one-pole envelope with separate attack and release
    coefficients. A plain record of the audio thread. */
struct BandDetector
{
    BiquadSection bandPass;
    float envelope = 0.0f;

    /** The band-passed detector signal of numChannels blocks of in. */
    void filter(SampleBlock& out, const SampleBlock* in, int numChannels) noexcept
    {
        if (numChannels == 1)
            blockScale(out.data, in[0].data, 2.0f);
        else
            blockAdd(out.data, in[0].data, in[1].data);
        bandPass.processBlock(out.data);
    }

    /** The envelope of |d| (d already rectified) one sample on from e. The callers step a
        copy of envelope in their sample loops, which their stores could otherwise alias. */
    static float follow(float e, float d, float attack, float release) noexcept
    {
        return e + (d - e) * (d > e ? attack : release);
    }

    /** A gain moving towards target: down at the attack rate, up at the release rate. */
    static float glide(float gain, float target, float attack, float release) noexcept
    {
        return gain + (target - gain) * (gain > target ? attack : release);
    }

    /** The one-pole coefficient whose step response reaches 99 % in seconds at rate (Hz). */
    static float coefficientFor(float seconds, float rate) noexcept
    {
        return 1.0f - std::pow(10.0f, -2.0f / (seconds * rate));
    }

    void reset() noexcept
    {
        bandPass.clearHistory();
        envelope = 0.0f;
    }
};
