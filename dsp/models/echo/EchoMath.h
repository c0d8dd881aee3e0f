#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/interpolators/ControlGlide.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/core/SampleBlock.h"

#include <cmath>

/** Runs a first-order section over one sample: y = b0 x + b1 x1 + a1 y1. */
inline float tickSection(FirstOrderSection& section, float x) noexcept
{
    const float y = section.b0 * x + section.b1 * section.x1 + section.a1 * section.y1;
    section.x1 = x;
    section.y1 = y;
    return y;
}

/** Runs a biquad section in place over 32 samples. A pass-through section leaves the samples
    as they are, so only its histories are brought to where running it would leave them. */
inline void processBiquadBlock(BiquadSection& section, float* data) noexcept
{
    if (!section.isPassThrough())
    {
        section.processBlock(data);
        return;
    }

    section.x1 = section.y1 = data[SampleBlock::numSamples - 1];
    section.x2 = section.y2 = data[SampleBlock::numSamples - 2];
}
