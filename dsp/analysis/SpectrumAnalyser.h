#pragma once

#include "dsp/core/AlignedFloatArray.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/fft/RealFft.h"

#include <atomic>
#include <memory>
#include <vector>

/** A windowed FFT of a model's input (one or two channels) for a spectrum display on a
    logarithmic frequency axis.

    Frames of fftSize samples overlap by half. The work of a frame is spread over the blocks
    after it is captured: channel 0's transform on the 4th, channel 1's on the 8th, the levels
    on the 12th. Each display point shows the power of one bin in dB; a new higher level shows
    at once, otherwise the level falls by 1.4 dB per frame. The frequency axis always assumes
    44100 Hz; above 48 kHz the input is decimated by 2 (or more), so its bins sit a little off
    on the axis.

    Threading: create() and setSampleRate() allocate or reconfigure (message thread, audio
    stopped); reset() and processBlock() are real-time safe (audio thread); getLevelDb() may be
    read from any thread.
*/
class SpectrumAnalyser
{
public:
    static constexpr int maxChannels = 2;
    static constexpr float mappingRate = 44100.0f;
    static constexpr float silentLevelDb = -1000.0f;
    static constexpr float fallDbPerFrame = 1.4f;

    /** The smallest and largest frame sizes: a half frame must last beyond the 12 blocks that
        a frame's work is spread over. */
    static constexpr int minFftSize = 1024;
    static constexpr int maxFftSize = 65536;
    static constexpr int maxPoints = 8192;

    /** An analyser of frames of fftSize samples (a power of two from minFftSize to maxFftSize)
        whose axis runs over numPoints display points (1 .. maxPoints) from bin firstBin (at
        least 1, below fftSize / 2) to topFrequency Hz (above that bin, at most 22050). Null
        when an argument is out of range. Two channels at 44100 Hz until setSampleRate(). */
    static std::unique_ptr<SpectrumAnalyser> create(int fftSize, int firstBin, int numPoints,
                                                    float topFrequency);

    /** Stores the channel count (1 or 2) and halves the rate, doubling the decimation, while
        it is above 48 kHz. The axis stays at 44100 Hz. Then resets. */
    void setSampleRate(int numChannels, float sampleRate) noexcept;

    /** Clears the captured samples and the levels; the first levels come after the next
        complete half frame. */
    void reset() noexcept;

    /** One block per channel. */
    void processBlock(const SampleBlock* in) noexcept;

    int getDecimation() const noexcept { return decimation; }
    float getBinWidth() const noexcept { return mappingRate / (float)fftSize; }

    /** The display points in use, their positions on the axis (0 .. numPoints - 1, rising) and
        the bins they show. */
    int getNumMappedPoints() const noexcept { return (int)pointBin.size(); }
    int getPointPosition(int point) const noexcept { return pointPosition[(size_t)point]; }
    int getPointBin(int point) const noexcept { return pointBin[(size_t)point]; }

    /** A mapped point's level in dB (silentLevelDb after reset). Any thread. */
    float getLevelDb(int point) const noexcept
    {
        return display[(size_t)point].load(std::memory_order_relaxed);
    }

private:
    SpectrumAnalyser(int fftSize, int firstBin, int numPoints, float topFrequency);

    void buildWindow();
    void buildMapping();
    void captureFrames() noexcept;
    void transformFrame(int channel) noexcept;
    void updateLevels() noexcept;

    const int fftSize, firstBin, numPoints;
    const float topFrequency;
    int channels = maxChannels;
    int decimation = 1;
    int writePos = 0, hopPos = 0, blockCounter = 0;

    RealFft fft;
    AlignedFloatArray ring[maxChannels], frame[maxChannels], window;
    std::vector<int> pointPosition, pointBin;
    std::unique_ptr<std::atomic<float>[]> display;

    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;
};
