#include "dsp/convolution/ConvolutionSegment.h"

#include <algorithm>

bool ConvolutionSegment::configure(int newPartitionSize, int coveredLength, int newBaseBlock)
{
    numPartitions = 0;

    if (newBaseBlock <= 0 || newPartitionSize < newBaseBlock ||
        newPartitionSize % newBaseBlock != 0 || coveredLength <= 0 ||
        !fft.init(2 * newPartitionSize))
        return false;

    const int partitions = (coveredLength + newPartitionSize - 1) / newPartitionSize;
    if (!line.configure(newPartitionSize, partitions))
        return false;

    partitionSize = newPartitionSize;
    transformSize = 2 * partitionSize;
    baseBlock = newBaseBlock;
    numSteps = partitionSize / baseBlock;
    stagedTransforms = partitionSize >= firstStagedPartitionSize;

    history.allocate(3 * (size_t)partitionSize);
    for (auto& buffer : spectra)
        buffer.allocate((size_t)transformSize);

    numPartitions = partitions;
    schedule.assign((size_t)numSteps, Step{});

    if (stagedTransforms)
    {
        if (!buildStagedSchedule())
        {
            numPartitions = 0;
            return false;
        }
    }
    else
    {
        spreadBlocks(0, numSteps);
    }

    clearState();
    return true;
}

// Forward stages first, inverse stages last, and the bin blocks in between. A step multiplies
// at most one partition's worth of bins, so that no step costs much more than a stage.
bool ConvolutionSegment::buildStagedSchedule()
{
    const int stages = fft.getNumStages();
    const int available = numSteps - 2 * stages;
    if (available <= 0 || numPartitions > available)
        return false;

    for (int s = 0; s < stages; ++s)
    {
        schedule[(size_t)s] = {StepKind::forwardStage, s, 0};
        schedule[(size_t)(numSteps - stages + s)] = {StepKind::inverseStage, s, 0};
    }
    spreadBlocks(stages, available);
    return true;
}

// The bin blocks in nearly equal runs over numBlockSteps steps from firstStep on.
void ConvolutionSegment::spreadBlocks(int firstStep, int numBlockSteps)
{
    const int numBlocks = line.getNumBlocks();
    for (int i = 0; i < numBlockSteps; ++i)
    {
        const int begin = numBlocks * i / numBlockSteps;
        const int end = numBlocks * (i + 1) / numBlockSteps;
        schedule[(size_t)(firstStep + i)] = {StepKind::blocks, end - begin, begin};
    }
}

// A staged segment's spectra carry the staged inverse's scale (2/M, a power of two, so exact).
void ConvolutionSegment::loadResponse(const float* response, int available) noexcept
{
    const float scale = stagedTransforms ? fft.getStagedScale() : 1.0f;
    float* buffer = spectra[0].data();
    for (int j = 0; j < numPartitions; ++j)
    {
        const int begin = std::min(j * partitionSize, available);
        const int end = std::min(begin + partitionSize, available);
        std::fill(buffer, buffer + transformSize, 0.0f);
        std::copy(response + begin, response + end, buffer);
        fft.forward(buffer);
        for (int i = 0; i < transformSize; ++i)
            buffer[i] *= scale;
        line.setPartition(j, buffer);
    }
    spectra[0].clear();
}

void ConvolutionSegment::clearState() noexcept
{
    history.clear();
    for (auto& buffer : spectra)
        buffer.clear();
    line.clearHistory();
    current = step = 0;
}

void ConvolutionSegment::process(float* out, const float* in, bool accumulate) noexcept
{
    if (numPartitions == 0)
    {
        if (!accumulate)
            std::fill(out, out + baseBlock, 0.0f);
        return;
    }

    if (numSteps == 1)
    {
        processSingle(out, in, accumulate);
        return;
    }

    float* spectrum = spectra[current].data();
    if (step == 0)
    {
        line.advance();
        if (!stagedTransforms)
            fft.forward(windowOf(1 - current), spectrum);
    }

    // Step 0's forward stage reads the completed periods before this block overwrites the
    // older one.
    runStep(schedule[(size_t)step]);
    storeInput(in, step * baseBlock);
    deliver(out, spectra[1 - current].data() + partitionSize + step * baseBlock, accumulate);

    if (++step < numSteps)
        return;

    if (!stagedTransforms)
        fft.inverse(spectrum);
    current = 1 - current;
    step = 0;
}

void ConvolutionSegment::runStep(const Step& work) noexcept
{
    float* spectrum = spectra[current].data();
    switch (work.kind)
    {
        case StepKind::idle:
            return;

        case StepKind::blocks:
            line.multiplyBlocks(spectrum, spectrum, work.offset, work.count);
            return;

        case StepKind::forwardStage:
            // Stage 0 reads the input; the last stage (never stage 0 at these sizes) writes
            // the spectrum.
            fft.stagedTransform(1, work.count == 0 ? windowOf(1 - current) : spectrum, work.count);
            return;

        case StepKind::inverseStage:
            fft.stagedTransform(-1, spectrum, work.count);
            return;
    }
}

void ConvolutionSegment::processSingle(float* out, const float* in, bool accumulate) noexcept
{
    float* spectrum = spectra[0].data();
    storeInput(in, 0);
    fft.forward(windowOf(current), spectrum);

    line.advance();
    line.multiplyBlocks(spectrum, spectrum, 0, line.getNumBlocks());

    fft.inverse(spectrum);
    deliver(out, spectrum + partitionSize, accumulate);
    current = 1 - current;
}

void ConvolutionSegment::storeInput(const float* in, int offset) noexcept
{
    float* slots = history.data() + offset;
    if (current == 0)
    {
        std::copy(in, in + baseBlock, slots + partitionSize);
        return;
    }
    std::copy(in, in + baseBlock, slots);
    std::copy(in, in + baseBlock, slots + 2 * partitionSize);
}

// The period of this parity after the one before it: [A, B] for parity 0, [B, copy of A] for 1.
float* ConvolutionSegment::windowOf(int parity) noexcept
{
    return history.data() + (parity == 0 ? 0 : partitionSize);
}

void ConvolutionSegment::deliver(float* out, const float* block, bool accumulate) const noexcept
{
    if (!accumulate)
    {
        std::copy(block, block + baseBlock, out);
        return;
    }
    for (int i = 0; i < baseBlock; ++i)
        out[i] += block[i];
}
