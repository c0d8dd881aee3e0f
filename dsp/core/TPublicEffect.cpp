/*
 * Feeds host buffers of any length to a model that works on 32-sample blocks. Each process call
 * first applies the requests left in atomics by other threads, then gathers the channel pointers
 * and either runs the model straight on the host data or goes through the input FIFOs. Both paths
 * fill the input blocks with loadInputBlocks, call the model and copy from the output blocks. In
 * the FIFO path, fifoFill and outputPending carry the position from one call to the next, and
 * output not yet delivered waits in the output blocks themselves.
 */
#include "dsp/core/TPublicEffect.h"

#include "dsp/core/AlignedMemory.h"
#include "dsp/core/BlockOps.h"
#include "dsp/core/StaticTables.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr int prefetchAheadSamples = 2 * blockSize;

void copySamples(float* dst, const float* src, int numSamples) noexcept
{
    std::memcpy(dst, src, sizeof(float) * static_cast<size_t>(numSamples));
}
} // namespace

void TPublicEffect::FifoFree::operator()(float* p) const noexcept
{
    alignedFree(p);
}

// The model is owned before anything is allocated, so when an allocation here throws, the model is
// deleted too and the caller must not delete it again.
TPublicEffect::TPublicEffect(TEffect* modelToOwn)
    : model(modelToOwn), blocks(new SampleBlock[numBlocks])
{
    jassert(model != nullptr);

    for (auto& buffer : fifo)
    {
        constexpr auto fifoBytes = sizeof(float) * fifoCapacitySamples;
        buffer.reset(static_cast<float*>(alignedMalloc(fifoBytes, 16)));

        if (buffer == nullptr)
            throw std::bad_alloc();

        // fifoFill starts at 32, so the first 32 of these zeros are the silence that the FIFO path
        // plays before the first input.
        std::memset(buffer.get(), 0, fifoBytes);
    }

    for (int i = 0; i < numBlocks; ++i)
        blockFill(blocks[i], blockFillZeros);
}

TPublicEffect::~TPublicEffect() = default;

void TPublicEffect::reset() noexcept
{
    resetRequested.store(true, std::memory_order_release);
}

void TPublicEffect::prepare(int newNumInputs, int newNumOutputs, float sampleRate)
{
    jassert(newNumInputs <= 2 && newNumOutputs <= maxOutputChannels);
    numInputs = newNumInputs;
    numOutputs = newNumOutputs;
    model->prepare(newNumInputs, newNumOutputs, sampleRate);
}

float TPublicEffect::setParameter(int index, bool queryOnly, float value) noexcept
{
    return model->setParameter(index, queryOnly, value);
}

void TPublicEffect::setBpm(float bpm) noexcept
{
    model->setBpm(bpm);
}

float TPublicEffect::getMeter(int index) noexcept
{
    return model->getMeter(index);
}

void TPublicEffect::setActive(int active) noexcept
{
    // The flag is stored before the request, so when process picks up this request, or a later
    // switch-on from the same thread, it also sees the flag.
    if (active == 0)
        switchOffRequested.store(true, std::memory_order_release);

    activeRequest.store(active, std::memory_order_release);
}

void TPublicEffect::decayForSilence(int milliseconds) noexcept
{
    model->decayForSilence(milliseconds);
}

int TPublicEffect::getLatencySamples(int hostBlockSize) noexcept
{
    // Set beforehand because a model's getInfo may write nothing, as the default does; the latency
    // then counts as 0.
    EffectInfo info;
    info.usesTempo = false;
    info.latencySamples = 0;
    info.tailSamples = 16384;
    model->getInfo(info);

    // A requested reset returns to direct mode before the next block runs.
    const auto direct = directMode.load(std::memory_order_relaxed) ||
                        resetRequested.load(std::memory_order_relaxed);
    // A negative hostBlockSize skips the length test and reports the current mode. In direct mode
    // 64 adds nothing, while 100 adds 32.
    const auto buffered = !direct || (hostBlockSize >= 0 && hostBlockSize % blockSize != 0);
    return info.latencySamples + (buffered ? fifoDelaySamples : 0);
}

void TPublicEffect::process(float* const* outputs, const float* const* inputs,
                            int numSamples) noexcept
{
    applyRequests();

    if (numOutputs <= 0)
        return;

    if (numInputs <= 0)
    {
        for (int j = 0; j < numOutputs; ++j)
            std::fill(outputs[j], outputs[j] + numSamples, 0.0f);

        return;
    }

    const auto channels = collectChannels(inputs);

    // outputPending is tested as well because a reset restores direct mode but leaves pending
    // samples; running direct then would drop them.
    if (directMode.load(std::memory_order_relaxed) && outputPending == 0 &&
        numSamples % blockSize == 0)
    {
        processDirect(outputs, channels, numSamples);
        return;
    }

    directMode.store(false, std::memory_order_relaxed);

    // Host blocks longer than the FIFOs are handled in passes; the output is the same.
    for (int offset = 0; offset < numSamples; offset += maxFifoPassSamples)
        processFifoPass(outputs, channels, offset,
                        std::min(maxFifoPassSamples, numSamples - offset));
}

void TPublicEffect::applyRequests() noexcept
{
    // Each exchange takes the request and clears it in one step, so a request is applied once and
    // one that arrives meanwhile waits for the next block.
    const auto active = activeRequest.exchange(noActiveRequest, std::memory_order_acquire);
    const auto switchedOff = switchOffRequested.exchange(false, std::memory_order_acquire);

    // Off and on again between two blocks leave one request: replaying the switch-off lets the
    // switch-on reset the model, so old content does not play on.
    if (switchedOff && active == 1)
        model->setActive(0);

    if (active != noActiveRequest)
        model->setActive(active);

    if (resetRequested.exchange(false, std::memory_order_acquire))
    {
        model->reset();
        directMode.store(true, std::memory_order_relaxed);
    }
}

TPublicEffect::Channels TPublicEffect::collectChannels(const float* const* inputs) const noexcept
{
    Channels channels{};
    channels.numMainInputs = numInputs == 1 ? 1 : 2;
    // Any other numSideChain counts as 0, which keeps the total within the four input blocks and
    // FIFOs.
    const auto numSide = numSideChain == 1 || numSideChain == 2 ? numSideChain : 0;
    channels.numInputs = channels.numMainInputs + numSide;
    channels.numOutputs = std::min(numOutputs, maxOutputChannels);

    for (int i = 0; i < channels.numInputs; ++i)
        channels.inputs[i] = inputs[i];

    return channels;
}

void TPublicEffect::loadInputBlocks(const Channels& channels, const float* const* sources,
                                    int offset) noexcept
{
    const auto& noise = StaticTables::antiDenormalNoise();

    for (int i = 0; i < channels.numInputs; ++i)
    {
        auto& block = blocks[firstInputBlock + i];

        // The next blocks' input, wanted after a whole block of the model's work.
        _mm_prefetch(reinterpret_cast<const char*>(sources[i] + offset + prefetchAheadSamples),
                     _MM_HINT_T0);
        // 16 floats are 64 bytes, so the two prefetches together span the 128 bytes of one block.
        // A prefetch is only a hint and does not fault when the address lies past the end of the
        // host's buffer.
        _mm_prefetch(reinterpret_cast<const char*>(sources[i] + offset + prefetchAheadSamples + 16),
                     _MM_HINT_T0);

        if (i < channels.numMainInputs)
            blockAdd(block.data, sources[i] + offset, noise.data);
        else
            blockCopyFromArray(block, sources[i] + offset);
    }
}

void TPublicEffect::processDirect(float* const* outputs, const Channels& channels,
                                  int numSamples) noexcept
{
    for (int offset = 0; offset < numSamples; offset += blockSize)
    {
        // All inputs of this stretch are copied before any output is written, so the host may pass
        // the same buffers for input and output.
        loadInputBlocks(channels, channels.inputs, offset);
        model->process(blocks.get(), blocks.get() + firstInputBlock, channels.numSideChains());

        for (int j = 0; j < channels.numOutputs; ++j)
            copySamples(outputs[j] + offset, blocks[j].data, blockSize);
    }
}

void TPublicEffect::processFifoPass(float* const* outputs, const Channels& channels, int offset,
                                    int numSamples) noexcept
{
    const float* fifos[maxInputChannels];

    for (int i = 0; i < channels.numInputs; ++i)
    {
        copySamples(fifo[i].get() + fifoFill, channels.inputs[i] + offset, numSamples);
        fifos[i] = fifo[i].get();
    }

    // Between passes fifoFill + outputPending is 32, which is the constant delay and ensures that
    // the loop below finds enough input. From 32 and 0, a pass of 100 samples raises the fill to
    // 132, runs the model four times and leaves a fill of 4 with 28 pending.
    fifoFill += numSamples;

    // The pending samples alone cover this pass, so the model does not run. They are the tail of
    // each output block: with 28 pending, reading starts at sample 4.
    if (outputPending > numSamples)
    {
        for (int j = 0; j < channels.numOutputs; ++j)
            copySamples(outputs[j] + offset, blocks[j].data + blockSize - outputPending,
                        numSamples);

        outputPending -= numSamples;
        return;
    }

    for (int j = 0; j < channels.numOutputs; ++j)
        copySamples(outputs[j] + offset, blocks[j].data + blockSize - outputPending, outputPending);

    int written = outputPending;
    int readPosition = 0;

    while (written < numSamples)
    {
        loadInputBlocks(channels, fifos, readPosition);
        model->process(blocks.get(), blocks.get() + firstInputBlock, channels.numSideChains());

        // The last block may be delivered only in part. written still advances by a whole block,
        // and its excess over numSamples becomes the new outputPending.
        const auto count = std::min(blockSize, numSamples - written);

        for (int j = 0; j < channels.numOutputs; ++j)
            copySamples(outputs[j] + offset + written, blocks[j].data, count);

        written += blockSize;
        readPosition += blockSize;
    }

    outputPending = written - numSamples;
    fifoFill -= readPosition;

    // Moves the unread input to the front, where the next pass appends. When the model did not
    // run, readPosition is 0 and source and destination coincide, which memmove allows and memcpy
    // does not.
    for (int i = 0; i < channels.numInputs; ++i)
        std::memmove(fifo[i].get(), fifo[i].get() + readPosition,
                     sizeof(float) * static_cast<size_t>(fifoFill));
}
