/*
 * Cuts a response into consecutive stretches and runs one convolver per stretch, summing their
 * outputs. configure() lays out the stretches and must succeed before loadResponse(), which hands
 * over each stretch's samples; process() then feeds the same input block to every segment.
 */
#include "dsp/convolution/ConvolutionSegmentSet.h"

#include <algorithm>

bool ConvolutionSegmentSet::configure(int numSegments, const int* growth, int length,
                                      int newBaseBlock)
{
    release();

    if (numSegments < 1 || numSegments > maxSegments || length <= 0 || newBaseBlock <= 0 ||
        newBaseBlock > maxBaseBlock)
        return false;

    auto addSegment = [&](int partitionSize, int start, int end)
    {
        auto segment = std::make_unique<ConvolutionSegment>();
        if (!segment->configure(partitionSize, std::min(end, length) - start, newBaseBlock))
            return false;
        segments.push_back(std::move(segment));
        starts.push_back(start);
        return true;
    };

    // Segment k's partitions are growth[k] times smaller than segment k + 1's, which starts at
    // twice its own partition size.
    int partitionSize = newBaseBlock;
    // With base block 32 and growth {4, 8}, segment 0 covers 0 to 255, segment 1 (partitions of
    // 128) starts at 256 and segment 2 (1024) at 2048.
    int end = numSegments == 1 ? length : 2 * growth[0] * partitionSize;
    if (!addSegment(partitionSize, 0, end))
        return false;

    for (int k = 1; k < numSegments && end < length; ++k)
    {
        partitionSize *= growth[k - 1];
        const int start = end;
        end = k == numSegments - 1 ? length : 2 * growth[k] * partitionSize;
        if (!addSegment(partitionSize, start, end))
        {
            release();
            return false;
        }
    }

    responseLength = length;
    return true;
}

void ConvolutionSegmentSet::release() noexcept
{
    segments.clear();
    starts.clear();
    responseLength = 0;
}

void ConvolutionSegmentSet::loadResponse(const float* response) noexcept
{
    for (size_t k = 0; k < segments.size(); ++k)
        segments[k]->loadResponse(response + starts[k], responseLength - starts[k]);
}

void ConvolutionSegmentSet::process(float* out, const float* in) noexcept
{
    if (segments.empty())
    {
        std::fill(out, out + maxBaseBlock, 0.0f);
        return;
    }

    // Segment 0 overwrites out and the others add to it, so it must run first. Since in is read
    // again afterwards, the two buffers must not overlap.
    segments[0]->process(out, in);
    for (size_t k = 1; k < segments.size(); ++k)
        segments[k]->process(out, in, true);
}

void ConvolutionSegmentSet::clearState() noexcept
{
    for (auto& segment : segments)
        segment->clearState();
}
