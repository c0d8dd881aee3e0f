#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/filters/Oversampler.h"

/** Runs a model's core processing at 1, 2 or 4 times the block rate: the main and side-chain
    blocks are upsampled by the half-band stages, the core runs once per 32-sample slice of the
    oversampled signal, and the main channels are decimated back to one block each.

    Up to two main and two side-chain channels. The buffers are members, so nothing is
    allocated. Audio thread only (setFactor included); the owner latches the factor once per
    block.
*/
class OversampledSlices
{
public:
    static constexpr int maxBlocks = 4;
    static constexpr int maxMainChannels = 2;

    OversampledSlices() noexcept;

    /** 2 or 4 oversample; any other factor runs the core at the block rate. */
    void setFactor(int newFactor) noexcept;
    int getFactor() const noexcept { return factor; }

    /** The delay the decimation adds: 0 at factor 1, 3 at 2, 4 at 4. */
    int latencySamples() const noexcept;

    /** The latency a factor gives (0, 3 or 4). */
    static int latencyForFactor(int factor) noexcept;

    /** Clears every upsampler, decimator and delay state. */
    void reset() noexcept;

    /** Delays block in place by the latency of channel c's oversampler when oversampling (the
        dry or bypassed path); at factor 1 leaves it as it is. */
    void delayWhenOversampling(int c, SampleBlock& block) noexcept;

    /** Runs core (SampleBlock* outputs, const SampleBlock* inputs) on numMain main blocks
        followed by numSide side-chain blocks of inputs, writing numMain blocks of outputs.
        outputs must not overlap inputs. */
    template <typename Core>
    void process(SampleBlock* outputs, const SampleBlock* inputs, int numMain, int numSide,
                 Core&& core) noexcept
    {
        if (factor != 2 && factor != 4)
        {
            core(outputs, inputs);
            return;
        }

        const int numBlocks = numMain + numSide;
        int k = 0;
        for (; k + 2 <= numBlocks; k += 2)
            upsampleTwo(k, inputs);
        for (; k < numBlocks; ++k)
            upsample(k, inputs[k]);

        for (int j = 0; j < factor; ++j)
        {
            for (int k = 0; k < numBlocks; ++k)
                loadSlice(sliceInputs[k], k, j);
            core(sliceOutputs, sliceInputs);
            for (int c = 0; c < numMain; ++c)
                storeSlice(c, j, sliceOutputs[c]);
        }

        if (numMain == 2)
            decimateTwo(outputs);
        else if (numMain == 1)
            decimate(0, outputs[0]);
    }

private:
    void upsample(int k, const SampleBlock& in) noexcept;
    void upsampleTwo(int k, const SampleBlock* inputs) noexcept; // blocks k and k + 1
    void loadSlice(SampleBlock& slice, int k, int j) const noexcept;
    void storeSlice(int c, int j, const SampleBlock& slice) noexcept;
    void decimate(int c, SampleBlock& out) noexcept;
    void decimateTwo(SampleBlock* outputs) noexcept; // main channels 0 and 1

    int factor = 1;
    Oversampler oversamplers[maxBlocks];
    alignas(16) float upsampled[maxBlocks][4 * SampleBlock::numSamples] = {};
    alignas(16) float halfway[2 * SampleBlock::numSamples] = {};
    SampleBlock sliceInputs[maxBlocks];
    SampleBlock sliceOutputs[maxMainChannels];
};
