#pragma once

#include "dsp/core/BlockOps.h"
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
        if (!isOversampling())
        {
            core(outputs, inputs);
            return;
        }

        upsampleAll(inputs, numMain + numSide);
        runSlices(outputs, numMain, numSide, core);
    }

    /** process() with front run first, once over the whole block at the raised rate:
        front(float* const* channels, int numSlices) changes the numMain main channels of
        numSlices x 32 samples in place (at factor 1 one slice, a copy of the inputs). core
        (SampleBlock* outputs, SampleBlock* inputs) then runs per slice and may change its
        inputs. */
    template <typename Front, typename Core>
    void process(SampleBlock* outputs, const SampleBlock* inputs, int numMain, int numSide,
                 Front&& front, Core&& core) noexcept
    {
        float* channels[maxMainChannels] = {};

        if (!isOversampling())
        {
            for (int k = 0; k < numMain + numSide; ++k)
                blockCopy(sliceInputs[k], inputs[k]);
            for (int c = 0; c < numMain; ++c)
                channels[c] = sliceInputs[c].data;
            front(channels, 1);
            core(outputs, sliceInputs);
            return;
        }

        upsampleAll(inputs, numMain + numSide);
        for (int c = 0; c < numMain; ++c)
            channels[c] = upsampled[c];
        front(channels, factor);
        runSlices(outputs, numMain, numSide, core);
    }

private:
    bool isOversampling() const noexcept { return factor == 2 || factor == 4; }

    /** The core on each slice of the upsampled blocks, then the main channels decimated. */
    template <typename Core>
    void runSlices(SampleBlock* outputs, int numMain, int numSide, Core& core) noexcept
    {
        const int numBlocks = numMain + numSide;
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

    void upsampleAll(const SampleBlock* inputs, int numBlocks) noexcept;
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
