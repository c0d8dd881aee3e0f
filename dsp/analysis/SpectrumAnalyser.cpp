#include "dsp/analysis/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The window's pi, kept as the display has always drawn it. */
constexpr double windowPi = 3.1415;

/** A frame's work, in blocks after it is captured. */
constexpr int firstTransformBlock = 3;
constexpr int secondTransformBlock = 7;
constexpr int levelsBlock = 11;

/** Far from any block of the work, so that nothing runs before the first frame. */
constexpr int counterAfterReset = 1000;

constexpr float levelOffsetDb = 16.0f;
} // namespace

std::unique_ptr<SpectrumAnalyser> SpectrumAnalyser::create(int fftSize, int firstBin, int numPoints,
                                                           float topFrequency)
{
    const bool validSize =
        RealFft::isValidSize(fftSize) && fftSize >= minFftSize && fftSize <= maxFftSize;
    if (!validSize || firstBin < 1 || firstBin >= fftSize / 2 || numPoints < 1 ||
        numPoints > maxPoints || !(topFrequency <= mappingRate / 2) ||
        !(topFrequency > (float)firstBin * mappingRate / (float)fftSize))
        return nullptr;

    return std::unique_ptr<SpectrumAnalyser>(
        new SpectrumAnalyser(fftSize, firstBin, numPoints, topFrequency));
}

SpectrumAnalyser::SpectrumAnalyser(int size, int first, int points, float top)
    : fftSize(size), firstBin(first), numPoints(points), topFrequency(top)
{
    fft.init(fftSize);
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        ring[ch].allocate((size_t)fftSize);
        frame[ch].allocate((size_t)fftSize);
    }
    buildWindow();
    buildMapping();
    display = std::make_unique<std::atomic<float>[]>(pointBin.size());
    reset();
}

// A Hann window centred on the frame.
void SpectrumAnalyser::buildWindow()
{
    window.allocate((size_t)fftSize);
    const int half = fftSize / 2;
    for (int i = 0; i < half; ++i)
    {
        const auto w = (float)(0.5 * (1.0 + std::cos((double)i * windowPi / (double)half)));
        window[(size_t)(half + i)] = w;
        window[(size_t)(half - 1 - i)] = w;
    }
}

// Low bins, sparse on the log axis, get a point each while consecutive bins land more than one
// position apart; above that every second position shows the bin nearest to it.
void SpectrumAnalyser::buildMapping()
{
    const double binWidth = mappingRate / (double)fftSize;
    const double f0 = firstBin * binWidth;
    const double span = std::log(topFrequency / f0);

    int previous = -100;
    for (int b = firstBin; b < fftSize / 2; ++b)
    {
        const int position = (int)(std::log((b * binWidth + 0.001) / f0) * numPoints / span);
        if (position <= previous + 1 || position >= numPoints)
            break;
        pointPosition.push_back(position);
        pointBin.push_back(b);
        previous = position;
    }

    for (int p = previous + 2; p < numPoints; p += 2)
    {
        const double frequency = std::pow(topFrequency / f0, (double)p / numPoints) * f0;
        pointPosition.push_back(p);
        pointBin.push_back(std::min((int)(frequency / binWidth), fftSize / 2 - 1));
    }
}

void SpectrumAnalyser::setSampleRate(int numChannels, float sampleRate) noexcept
{
    channels = std::clamp(numChannels, 1, maxChannels);

    // Every decimated block keeps at least two samples.
    decimation = 1;
    for (float rate = sampleRate; rate > 48000.0f && decimation < SampleBlock::numSamples / 2;
         rate *= 0.5f)
        decimation *= 2;

    reset();
}

void SpectrumAnalyser::reset() noexcept
{
    for (auto& samples : ring)
        samples.clear();
    writePos = hopPos = 0;
    blockCounter = counterAfterReset;
    for (size_t i = 0; i < pointBin.size(); ++i)
        display[i].store(silentLevelDb, std::memory_order_relaxed);
}

void SpectrumAnalyser::processBlock(const SampleBlock* in) noexcept
{
    // The ring's size is a multiple of count, so a block's samples never wrap around it.
    const int count = SampleBlock::numSamples / decimation;

    for (int ch = 0; ch < channels; ++ch)
    {
        float* destination = ring[ch].data() + writePos;
        if (decimation == 1)
            std::copy(in[ch].data, in[ch].data + count, destination);
        else
            for (int i = 0; i < count; ++i)
                destination[i] = in[ch].data[i * decimation];
    }

    writePos = (writePos + count) & (fftSize - 1);
    hopPos = (hopPos + count) & (fftSize / 2 - 1);
    const int counter = blockCounter++;

    if (hopPos == 0)
        captureFrames();
    else if (counter == firstTransformBlock)
        transformFrame(0);
    else if (counter == secondTransformBlock && channels > 1)
        transformFrame(1);
    else if (counter == levelsBlock)
        updateLevels();
}

// Each ring unrolled into its frame, oldest sample first.
void SpectrumAnalyser::captureFrames() noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* samples = ring[ch].data();
        float* unrolled = std::copy(samples + writePos, samples + fftSize, frame[ch].data());
        std::copy(samples, samples + writePos, unrolled);
    }
    blockCounter = 0;
}

void SpectrumAnalyser::transformFrame(int channel) noexcept
{
    float* samples = frame[channel].data();
    for (int i = 0; i < fftSize; ++i)
        samples[i] *= window[(size_t)i];
    fft.forward(samples);
}

void SpectrumAnalyser::updateLevels() noexcept
{
    for (size_t i = 0; i < pointBin.size(); ++i)
    {
        const auto bin = (size_t)pointBin[i];
        double power = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float re = frame[ch][2 * bin], im = frame[ch][2 * bin + 1];
            power += (double)re * re + (double)im * im;
        }

        const float level = (float)(10.0 * std::log10(power)) - levelOffsetDb;
        const float fallen = display[i].load(std::memory_order_relaxed) - fallDbPerFrame;
        display[i].store(std::max(level, fallen), std::memory_order_relaxed);
    }
}
