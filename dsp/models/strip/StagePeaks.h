#pragma once

#include "dsp/core/BlockOps.h"
#include "dsp/core/SampleBlock.h"

#include <algorithm>
#include <atomic>
#include <cmath>

/** The left and right peaks of the strip's stages and of its output, held as the largest since
    the last read: the audio thread raises them per block, a meter read takes and clears them.
    Lock-free on both sides. */
class StagePeaks
{
public:
    static constexpr int numStages = 8;
    static constexpr int outputStage = 8; ///< the master output's pair

    /** Raises stage's pair to the peaks of numChannels blocks (channel 1 = channel 0 when
        mono). Audio thread. */
    void raise(int stage, const SampleBlock* blocks, int numChannels) noexcept
    {
        raiseBlock(stage, blocks[0].data, numChannels > 1 ? blocks[1].data : nullptr);
    }

    /** The same for numBlocks blocks of 32 samples of each channel, block by block. */
    void raise(int stage, const float* const* channels, int numChannels, int numBlocks) noexcept
    {
        for (int j = 0; j < numBlocks; ++j)
        {
            const int offset = j * SampleBlock::numSamples;
            raiseBlock(stage, channels[0] + offset,
                       numChannels > 1 ? channels[1] + offset : nullptr);
        }
    }

    /** The larger peak of the pair since the last read, in dB (-10000 below 1e-4), and
        clears both. Any thread. */
    float takeDb(int stage) noexcept
    {
        const float left = peaks[2 * stage].exchange(0.0f, std::memory_order_relaxed);
        const float right = peaks[2 * stage + 1].exchange(0.0f, std::memory_order_relaxed);
        return toDb(std::max(left, right));
    }

    /** One channel's peak since the last read, in dB, and clears it. Any thread. */
    float takeChannelDb(int stage, int channel) noexcept
    {
        return toDb(peaks[2 * stage + channel].exchange(0.0f, std::memory_order_relaxed));
    }

    void clear() noexcept
    {
        for (auto& peak : peaks)
            peak.store(0.0f, std::memory_order_relaxed);
    }

private:
    static float toDb(float peak) noexcept
    {
        return peak < 1.0e-4f ? -10000.0f : 20.0f * std::log10(peak);
    }

    /** right is null for a mono block. */
    void raiseBlock(int stage, const float* left, const float* right) noexcept
    {
        const float leftPeak = blockPeak(left);
        raiseOne(2 * stage, leftPeak);
        raiseOne(2 * stage + 1, right != nullptr ? blockPeak(right) : leftPeak);
    }

    void raiseOne(int slot, float value) noexcept
    {
        float old = peaks[slot].load(std::memory_order_relaxed);
        while (value > old &&
               !peaks[slot].compare_exchange_weak(old, value, std::memory_order_relaxed))
        {
        }
    }

    std::atomic<float> peaks[2 * (numStages + 1)] = {};
};
