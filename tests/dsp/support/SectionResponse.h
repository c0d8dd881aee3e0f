#pragma once

#include <algorithm>
#include <cmath>

namespace dsptest
{
/** Runs a sine of frequency f (Hz) through a section's processBlock, block by block, and returns
    the steady-state peak gain: the measured counterpart of magnitudeAt. */
template <typename Section> float measureSineGain(Section section, float f, float sampleRate)
{
    constexpr int settleBlocks = 2000;
    constexpr int measureBlocks = 400;
    const double step = 2.0 * 3.141592653589793 * f / sampleRate;
    float peak = 0.0f;

    for (int blockIndex = 0; blockIndex < settleBlocks + measureBlocks; ++blockIndex)
    {
        alignas(16) float data[32];
        for (int i = 0; i < 32; ++i)
            data[i] = static_cast<float>(std::sin(step * (blockIndex * 32 + i)));

        section.processBlock(data);

        if (blockIndex >= settleBlocks)
            for (float sample : data)
                peak = std::max(peak, std::abs(sample));
    }

    return peak;
}
} // namespace dsptest
