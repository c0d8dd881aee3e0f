/*
 * Delays the dry path through one of two memories: a four-slot ring while oversampling runs, or
 * the saved tail of the previous block while it is bypassed. Each bypassed block also empties the
 * ring and the filter states.
 */
#include "dsp/filters/Oversampler.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr int ringSize = 4;
} // namespace

// Leaves bypassHistory alone, since bypassBlock() calls this just after saving its tail there.
void Oversampler::clearFilterStates() noexcept
{
    clearUpsamplerState(stage1State);
    clearUpsamplerState(stage2State);
    clearDecimatorStage(decimator.stage1);
    clearDecimatorStage(decimator.stage2);
    std::fill(std::begin(delayRing), std::end(delayRing), 0.0f);
}

void Oversampler::reset() noexcept
{
    std::fill(std::begin(history), std::end(history), 0.0f);
    clearFilterStates();
    std::fill(std::begin(bypassHistory), std::end(bypassHistory), 0.0f);
}

void Oversampler::delayBlock(SampleBlock& block) noexcept
{
    int r = 0;
    // Each slot is read before it is written, so delay 4 works with both indices at 0. Restarting
    // here every block needs blockSize to be a multiple of ringSize.
    int w = latencySamples() % ringSize;

    for (int i = 0; i < blockSize; ++i)
    {
        const float x = block.data[i];
        block.data[i] = delayRing[r];
        delayRing[w] = x;
        r = (r + 1) % ringSize;
        w = (w + 1) % ringSize;
    }
}

void Oversampler::bypassBlock(SampleBlock& out, const SampleBlock& in) noexcept
{
    const int delay = latencySamples();
    float tail[ringSize];
    // Saved first: in place, the shift below overwrites these samples.
    std::copy(in.data + blockSize - delay, in.data + blockSize, tail);

    // Copied from the end because in place, at delay 3, sample 0 lands on sample 3 before a
    // forward copy has read it.
    std::copy_backward(in.data, in.data + blockSize - delay, out.data + blockSize);
    std::copy(bypassHistory, bypassHistory + delay, out.data);
    std::copy(tail, tail + delay, bypassHistory);

    clearFilterStates();
}
