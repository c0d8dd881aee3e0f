/*
 * Raises blocks of 32 samples to 2 or 4 times the rate through half-band stages, hands them out in
 * slices of 32, and brings the main channels back down to one block each. The header's process
 * templates drive the order: upsample all blocks, then load, run and store slice by slice, then
 * decimate. Input and processed samples share the upsampled buffer, and filter state is kept per
 * block position, so a signal must keep its position from block to block.
 */
#include "dsp/models/common/OversampledSlices.h"

#include "dsp/core/BlockOps.h"
#include "dsp/filters/Upsampling.h"

#include <algorithm>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
}

OversampledSlices::OversampledSlices() noexcept
{
    // The oversamplers start at 2 although this object's factor starts at 1; they are only ever
    // given 2 or 4.
    for (auto& oversampler : oversamplers)
        oversampler.factor = 2;
    reset();
}

void OversampledSlices::setFactor(int newFactor) noexcept
{
    // Anything but 2 or 4, such as 3 or 0, becomes 1.
    factor = newFactor == 2 || newFactor == 4 ? newFactor : 1;

    // At 1 the oversamplers keep their last factor, as the paths here that use them run only when
    // oversampling.
    if (factor != 1)
        for (auto& oversampler : oversamplers)
            oversampler.factor = factor;
}

int OversampledSlices::latencyForFactor(int f) noexcept
{
    return f == 4 ? 4 : (f == 2 ? 3 : 0);
}

int OversampledSlices::latencySamples() const noexcept
{
    return latencyForFactor(factor);
}

void OversampledSlices::reset() noexcept
{
    for (auto& oversampler : oversamplers)
        oversampler.reset();
}

void OversampledSlices::delayWhenOversampling(int c, SampleBlock& block) noexcept
{
    if (factor != 1)
        oversamplers[c].delayBlock(block);
}

void OversampledSlices::upsampleAll(const SampleBlock* inputs, int numBlocks) noexcept
{
    int k = 0;
    // Three blocks, for example, go as the pair 0 and 1, then block 2 alone.
    for (; k + 2 <= numBlocks; k += 2)
        upsampleTwo(k, inputs);
    for (; k < numBlocks; ++k)
        upsample(k, inputs[k]);
}

void OversampledSlices::upsample(int k, const SampleBlock& in) noexcept
{
    auto& oversampler = oversamplers[k];

    if (factor == 4)
    {
        // At factor 4, 32 samples become 64 in halfway, then 128 in upsampled; halfway is scratch
        // shared by all blocks.
        halfbandUpsample2x(oversampler.stage1State, halfway, in.data, blockSize);
        halfbandUpsample2xStage2(oversampler.stage2State, upsampled[k], halfway, 2 * blockSize);
    }
    else
    {
        halfbandUpsample2x(oversampler.stage1State, upsampled[k], in.data, blockSize);
    }
}

void OversampledSlices::upsampleTwo(int k, const SampleBlock* inputs) noexcept
{
    auto& first = oversamplers[k];
    auto& second = oversamplers[k + 1];

    if (factor == 4)
    {
        float* firstStates[2] = {first.stage1State, first.stage2State};
        float* secondStates[2] = {second.stage1State, second.stage2State};
        halfbandUpsample4xTwo(firstStates, upsampled[k], inputs[k].data, secondStates,
                              upsampled[k + 1], inputs[k + 1].data, blockSize);
    }
    else
    {
        halfbandUpsample2xTwo(first.stage1State, upsampled[k], inputs[k].data, second.stage1State,
                              upsampled[k + 1], inputs[k + 1].data, blockSize);
    }
}

void OversampledSlices::loadSlice(SampleBlock& slice, int k, int j) const noexcept
{
    // At factor 4, slice 3 covers samples 96 to 127.
    blockCopyFromArray(slice, upsampled[k] + j * blockSize);
}

void OversampledSlices::storeSlice(int c, int j, const SampleBlock& slice) noexcept
{
    // Overwrites the slice's own input, which loadSlice has already copied out, so decimation then
    // reads processed samples.
    std::copy(slice.data, slice.data + blockSize, upsampled[c] + j * blockSize);
}

void OversampledSlices::decimate(int c, SampleBlock& out) noexcept
{
    auto& decimator = oversamplers[c].decimator;

    if (factor == 4)
        decimator.decimate4x(out.data, upsampled[c]);
    else
        decimator.decimate2x(out.data, upsampled[c]);
}

void OversampledSlices::decimateTwo(SampleBlock* outputs) noexcept
{
    auto& first = oversamplers[0].decimator;
    auto& second = oversamplers[1].decimator;

    if (factor == 4)
        HalfbandDecimator::decimate4xTwo(first, outputs[0].data, upsampled[0], second,
                                         outputs[1].data, upsampled[1]);
    else
        HalfbandDecimator::decimate2xTwo(first, outputs[0].data, upsampled[0], second,
                                         outputs[1].data, upsampled[1]);
}
