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

    for (auto& buffer : input)
        buffer.allocate((size_t)partitionSize);
    output.allocate((size_t)partitionSize);
    fftBuffer.allocate((size_t)transformSize);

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
    float* buffer = fftBuffer.data();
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
    fftBuffer.clear();
}

void ConvolutionSegment::clearState() noexcept
{
    for (auto& buffer : input)
        buffer.clear();
    output.clear();
    fftBuffer.clear();
    line.clearHistory();
    current = step = 0;
}

void ConvolutionSegment::process(float* out, const float* in) noexcept
{
    if (numPartitions == 0)
    {
        std::fill(out, out + baseBlock, 0.0f);
        return;
    }

    if (numSteps == 1)
    {
        processSingle(out, in);
        return;
    }

    if (step == 0)
    {
        // The two completed periods, older first.
        std::copy(input[1 - current].data(), input[1 - current].data() + partitionSize,
                  fftBuffer.data());
        std::copy(input[current].data(), input[current].data() + partitionSize,
                  fftBuffer.data() + partitionSize);
        current = 1 - current;
        line.advance();

        if (!stagedTransforms)
            fft.forward(fftBuffer.data());
    }

    std::copy(in, in + baseBlock, input[current].data() + step * baseBlock);
    runStep(schedule[(size_t)step]);
    std::copy(output.data() + step * baseBlock, output.data() + (step + 1) * baseBlock, out);

    if (step == numSteps - 1)
    {
        if (!stagedTransforms)
            fft.inverse(fftBuffer.data());
        std::copy(fftBuffer.data() + partitionSize, fftBuffer.data() + transformSize,
                  output.data());
    }

    if (++step == numSteps)
        step = 0;
}

void ConvolutionSegment::runStep(const Step& work) noexcept
{
    switch (work.kind)
    {
        case StepKind::idle:
            return;

        case StepKind::blocks:
            line.multiplyBlocks(fftBuffer.data(), fftBuffer.data(), work.offset, work.count);
            return;

        case StepKind::forwardStage:
            fft.stagedTransform(1, fftBuffer.data(), work.count);
            return;

        case StepKind::inverseStage:
            fft.stagedTransform(-1, fftBuffer.data(), work.count);
            return;
    }
}

void ConvolutionSegment::processSingle(float* out, const float* in) noexcept
{
    std::copy(input[0].data(), input[0].data() + partitionSize, fftBuffer.data());
    std::copy(in, in + partitionSize, fftBuffer.data() + partitionSize);
    std::copy(in, in + partitionSize, input[0].data());
    fft.forward(fftBuffer.data());

    line.advance();
    line.multiplyBlocks(fftBuffer.data(), fftBuffer.data(), 0, line.getNumBlocks());

    fft.inverse(fftBuffer.data());
    std::copy(fftBuffer.data() + partitionSize, fftBuffer.data() + transformSize, out);
}
