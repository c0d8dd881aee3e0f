#include "dsp/convolution/ConvolutionSegment.h"

#include "dsp/convolution/SpectrumMultiply.h"

#include <algorithm>

namespace
{
int largestPowerOfTwoAtMost(int x) noexcept
{
    int p = 1;
    while (p <= x / 2)
        p *= 2;
    return p;
}
} // namespace

bool ConvolutionSegment::configure(int newPartitionSize, int coveredLength, int newBaseBlock)
{
    numPartitions = 0;

    if (newBaseBlock <= 0 || newPartitionSize < newBaseBlock ||
        newPartitionSize % newBaseBlock != 0 || coveredLength <= 0 ||
        !fft.init(2 * newPartitionSize))
        return false;

    partitionSize = newPartitionSize;
    transformSize = 2 * partitionSize;
    baseBlock = newBaseBlock;
    numSteps = partitionSize / baseBlock;
    const int partitions = (coveredLength + partitionSize - 1) / partitionSize;
    stagedTransforms = partitionSize >= firstStagedPartitionSize;

    for (auto& buffer : input)
        buffer.allocate((size_t)partitionSize);
    output.allocate((size_t)partitionSize);
    fftBuffer.allocate((size_t)transformSize);
    accumulators.allocate((size_t)partitions * (size_t)transformSize);
    spectra.allocate((size_t)partitions * (size_t)transformSize);

    numPartitions = partitions;
    schedule.assign((size_t)numSteps, Step{});

    if (!(stagedTransforms ? buildBinSchedule() : buildPartitionSchedule()))
    {
        numPartitions = 0;
        return false;
    }

    clearState();
    return true;
}

// P / S partitions per step, and the remainder one at a time on steps 1, 1 + g, 1 + 2g, ...
bool ConvolutionSegment::buildPartitionSchedule()
{
    if (numSteps == 1)
        return true;

    for (auto& work : schedule)
        work = {StepKind::partitions, numPartitions / numSteps, 0};

    const int remainder = numPartitions % numSteps;
    if (remainder > 0)
    {
        const int gap = numSteps / remainder;
        for (int i = 0; i < remainder; ++i)
            ++schedule[(size_t)(1 + i * gap)].count;
    }
    return true;
}

// Forward stages first, inverse stages last, and the multiply-accumulate of all P x N bins in
// between, in chunks of u bins and then 2u bins, so that it ends on the last free step. A chunk
// never crosses a partition.
bool ConvolutionSegment::buildBinSchedule()
{
    const int stages = fft.getNumStages();
    const int available = numSteps - 2 * stages;
    const int totalBins = numPartitions * partitionSize;

    if (available <= 0)
        return false;

    const int u =
        std::min(largestPowerOfTwoAtMost(std::max(1, totalBins / available)), partitionSize / 2);
    const int first = (available - totalBins / (2 * u)) / (partitionSize / (2 * u)) * partitionSize;
    const int slowBins = first > 0 ? std::max(first, u) : 0;

    for (int s = 0; s < stages; ++s)
    {
        schedule[(size_t)s] = {StepKind::forwardStage, s, 0};
        schedule[(size_t)(numSteps - stages + s)] = {StepKind::inverseStage, s, 0};
    }

    int index = stages;
    for (int bins = 0; bins < totalBins; ++index)
    {
        if (index >= numSteps - stages)
            return false;

        const int chunk = std::min(bins < slowBins ? u : 2 * u, totalBins - bins);
        const int offset = bins % partitionSize;
        schedule[(size_t)index] = {offset == 0 ? StepKind::firstBins : StepKind::moreBins, chunk,
                                   offset};
        bins += chunk;
    }
    return true;
}

void ConvolutionSegment::loadResponse(const float* response, int available) noexcept
{
    for (int j = 0; j < numPartitions; ++j)
    {
        float* target = spectra.data() + (size_t)j * (size_t)transformSize;
        const int begin = std::min(j * partitionSize, available);
        const int end = std::min(begin + partitionSize, available);
        std::fill(target, target + transformSize, 0.0f);
        std::copy(response + begin, response + end, target);
        fft.forward(target);
    }
}

void ConvolutionSegment::clearState() noexcept
{
    for (auto& buffer : input)
        buffer.clear();
    output.clear();
    fftBuffer.clear();
    accumulators.clear();
    ring = current = step = cursor = 0;
}

float* ConvolutionSegment::slot(int index) noexcept
{
    return accumulators.data() + (size_t)(index % numPartitions) * (size_t)transformSize;
}

const float* ConvolutionSegment::spectrum(int partition) const noexcept
{
    return spectra.data() + (size_t)partition * (size_t)transformSize;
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
        std::fill(slot(ring + numPartitions - 1), slot(ring + numPartitions - 1) + transformSize,
                  0.0f);

        if (stagedTransforms)
        {
            cursor = -1;
        }
        else
        {
            fft.forward(fftBuffer.data());
            cursor = 0;
        }
    }

    std::copy(in, in + baseBlock, input[current].data() + step * baseBlock);
    runStep(schedule[(size_t)step]);
    std::copy(output.data() + step * baseBlock, output.data() + (step + 1) * baseBlock, out);

    if (step == numSteps - 1)
    {
        float* due = slot(ring);
        if (!stagedTransforms)
            fft.inverse(due);
        std::copy(due + partitionSize, due + transformSize, output.data());
    }

    if (++step == numSteps)
    {
        step = 0;
        ring = (ring + 1) % numPartitions;
    }
}

void ConvolutionSegment::runStep(const Step& work) noexcept
{
    switch (work.kind)
    {
        case StepKind::idle:
            return;

        case StepKind::partitions:
            for (int i = 0; i < work.count; ++i, ++cursor)
                multiplyAccumulateBins(slot(ring + cursor), fftBuffer.data(), spectrum(cursor), 0,
                                       partitionSize);
            return;

        case StepKind::forwardStage:
            fft.stagedTransform(1, fftBuffer.data(), work.count);
            return;

        case StepKind::inverseStage:
        {
            float* due = slot(ring);
            if (work.count == 0)
                for (int i = 0; i < transformSize; ++i)
                    due[i] *= fft.getStagedScale();
            fft.stagedTransform(-1, due, work.count);
            return;
        }

        case StepKind::firstBins:
            ++cursor;
            [[fallthrough]];

        case StepKind::moreBins:
            multiplyAccumulateBins(slot(ring + cursor), fftBuffer.data(), spectrum(cursor),
                                   work.offset, work.count);
            return;
    }
}

void ConvolutionSegment::processSingle(float* out, const float* in) noexcept
{
    std::copy(input[0].data(), input[0].data() + partitionSize, fftBuffer.data());
    std::copy(in, in + partitionSize, fftBuffer.data() + partitionSize);
    std::copy(in, in + partitionSize, input[0].data());
    fft.forward(fftBuffer.data());

    std::fill(slot(ring + numPartitions - 1), slot(ring + numPartitions - 1) + transformSize, 0.0f);
    for (int i = 0; i < numPartitions; ++i)
        multiplyAccumulateBins(slot(ring + i), fftBuffer.data(), spectrum(i), 0, partitionSize);

    float* due = slot(ring);
    fft.inverse(due);
    std::copy(due + partitionSize, due + transformSize, out);
    ring = (ring + 1) % numPartitions;
}
