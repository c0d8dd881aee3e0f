#pragma once

#include "dsp/core/BlockOps.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/filters/Oversampler.h"

#include <algorithm>

/** The channel counts of a two-channel model and the block handling that does not depend on
    its processing: the bypass, the fan-out of a mono input to both outputs, and the dry-path
    history that an oversampling stage keeps for a later bypass. Audio thread, except set(). */
struct ModelChannels
{
    int numInputs = 2;  ///< channels processed, 1 or 2
    int numOutputs = 2; ///< channels written, 1 or 2

    /** Clamps the prepared counts to what the model holds: one or two channels. */
    void set(int inputs, int outputs) noexcept
    {
        numInputs = std::clamp(inputs, 1, 2);
        numOutputs = std::clamp(outputs, 1, 2);
    }

    /** Copies the first output into the outputs beyond the processed inputs (mono in, stereo
        out). */
    void fanOut(SampleBlock* outputs) const noexcept
    {
        for (int c = numInputs; c < numOutputs; ++c)
            blockCopy(outputs[c], outputs[0]);
    }

    /** Each processed input to its output, through the oversamplers' 3-sample dry delay when
        oversampling, so that the output keeps the latency the host was told about. */
    void bypass(SampleBlock* outputs, const SampleBlock* inputs, Oversampler* oversamplers,
                bool oversampling) const noexcept
    {
        for (int c = 0; c < numInputs; ++c)
        {
            if (oversampling)
                oversamplers[c].bypassBlock(outputs[c], inputs[c]);
            else
                blockCopy(outputs[c], inputs[c]);
        }
        fanOut(outputs);
    }

    /** Keeps the last latency samples of block as the oversampler's bypass history, so that a
        later bypass continues the dry path without a gap. */
    static void keepBypassHistory(Oversampler& oversampler, const SampleBlock& block) noexcept
    {
        const int delay = oversampler.latencySamples();
        std::copy(block.data + SampleBlock::numSamples - delay,
                  block.data + SampleBlock::numSamples, oversampler.bypassHistory);
    }
};
