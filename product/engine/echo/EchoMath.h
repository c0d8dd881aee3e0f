#pragma once

#include "dsp/BiquadSection.h"
#include "dsp/FirstOrderSection.h"
#include "dsp/SampleBlock.h"

#include <cmath>

/** Moves a control value one 32-sample block towards its target: current += (target - current)
    x 0.08, and a result below 1e-6 in magnitude becomes exactly 0. */
inline float glideControl(float current, float target) noexcept
{
    constexpr float glideFactorPerBlock = 0.08f;
    constexpr float snapToZeroBelow = 1.0e-6f;

    const float next = current + (target - current) * glideFactorPerBlock;
    return std::abs(next) < snapToZeroBelow ? 0.0f : next;
}

/** Runs a first-order section over one sample: y = b0 x + b1 x1 + a1 y1. */
inline float tickSection(FirstOrderSection& section, float x) noexcept
{
    const float y = section.b0 * x + section.b1 * section.x1 + section.a1 * section.y1;
    section.x1 = x;
    section.y1 = y;
    return y;
}

/** Sets a first-order section to pass-through (b0 = 1, the others 0); the histories stay. */
inline void makePassThrough(FirstOrderSection& section) noexcept
{
    section.b0 = 1.0f;
    section.b1 = section.a1 = 0.0f;
}

/** Sets a biquad section to pass-through (b0 = 1, the others 0); the histories stay. */
inline void makePassThrough(BiquadSection& section) noexcept
{
    section.b0 = 1.0f;
    section.b1 = section.b2 = section.a1 = section.a2 = 0.0f;
}

/** Zeroes the input and output history of a first-order section. */
inline void clearHistory(FirstOrderSection& section) noexcept
{
    section.x1 = section.y1 = 0.0f;
}

/** Zeroes the input and output histories of a biquad section. */
inline void clearHistory(BiquadSection& section) noexcept
{
    section.x1 = section.x2 = section.y1 = section.y2 = 0.0f;
}

/** Runs a biquad section in place over 32 samples. A pass-through section leaves the samples
    as they are, so only its histories are brought to where running it would leave them. */
inline void processBiquadBlock(BiquadSection& section, float* data) noexcept
{
    const bool passThrough = section.b0 == 1.0f && section.b1 == 0.0f && section.b2 == 0.0f &&
                             section.a1 == 0.0f && section.a2 == 0.0f;
    if (!passThrough)
    {
        section.processBlock(data);
        return;
    }

    section.x1 = section.y1 = data[SampleBlock::numSamples - 1];
    section.x2 = section.y2 = data[SampleBlock::numSamples - 2];
}
