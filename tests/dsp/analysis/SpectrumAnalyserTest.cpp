/*
 * Checks the spectrum analyser by feeding it synthetic sines in blocks and reading back the mapped
 * points. The tests cover the logarithmic axis, the decimation at high sample rates, the delay
 * before the first levels, the level of a known sine, the fall after silence and the arguments
 * that create refuses. Nearly all start from the same analyser, and choose sine frequencies from a
 * point's bin so that the expected level or peak can be computed.
 */
#include "dsp/analysis/SpectrumAnalyser.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr int fftSize = 2048;

// Uses EXPECT rather than ASSERT because GoogleTest's fatal assertions need a function that
// returns void. The arguments are the transform size, first bin 1, 325 axis positions and a top
// frequency of 20000 Hz.
std::unique_ptr<SpectrumAnalyser> makeAnalyser()
{
    auto analyser = SpectrumAnalyser::create(fftSize, 1, 325, 20000.0f);
    EXPECT_NE(analyser, nullptr);
    return analyser;
}

/** Feeds blocks of a sine (the same on both channels) from sample start on. */
void feedSine(SpectrumAnalyser& analyser, double frequency, double rate, int blocks, long start = 0,
              float amplitude = 1.0f)
{
    SampleBlock in[2];
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The phase follows the absolute sample index, so a second call continues the sine
            // without a jump when start equals the number of samples already fed.
            const auto n = (double)(start + (long)b * blockSize + i);
            in[0].data[i] = in[1].data[i] =
                amplitude * (float)std::sin(2.0 * M_PI * frequency / rate * n);
        }
        analyser.processBlock(in);
    }
}

TEST(SpectrumAnalyser, MapsBinsOnALogarithmicAxis)
{
    const auto analyser = makeAnalyser();
    const int points = analyser->getNumMappedPoints();
    ASSERT_GT(points, 100);

    // One point per bin while bins are sparse: positions trunc(ln(b) x 325 / ln(20000 / f0)).
    EXPECT_EQ(analyser->getPointPosition(0), 0);
    // The bin width f0 is 44100 / 2048 = 21.53 Hz and ln(20000 / 21.53) is about 6.834, giving
    // 47.56 positions per unit of ln. Bin 2 lands at 32.96, cut to 32, and bin 3 at 52.25, cut to
    // 52.
    EXPECT_EQ(analyser->getPointPosition(1), 32);
    EXPECT_EQ(analyser->getPointPosition(2), 52);
    EXPECT_EQ(analyser->getPointBin(2), 3);

    for (int p = 1; p < points; ++p)
    {
        // Positions must strictly grow, so no two points share a place, while neighbouring points
        // may show the same bin.
        EXPECT_GT(analyser->getPointPosition(p), analyser->getPointPosition(p - 1));
        EXPECT_GE(analyser->getPointBin(p), analyser->getPointBin(p - 1));
    }
    EXPECT_GE(analyser->getPointPosition(points - 1), 323);
    EXPECT_LT(analyser->getPointPosition(points - 1), 325);

    // Each point shows a bin at its position's frequency on the axis, from f0 to 20000 Hz.
    const double binWidth = analyser->getBinWidth();
    auto axisFrequency = [&](int position)
    { return binWidth * std::pow(20000.0 / binWidth, position / 325.0); };
    for (int p = 0; p < points; ++p)
    {
        const double frequency = analyser->getPointBin(p) * binWidth;
        // The bin may lie less than one bin width below its position's frequency, but must stay
        // below the frequency of the next position.
        EXPECT_GT(frequency, axisFrequency(analyser->getPointPosition(p)) - binWidth) << p;
        EXPECT_LT(frequency, axisFrequency(analyser->getPointPosition(p) + 1)) << p;
    }
}

TEST(SpectrumAnalyser, DecimatesAboveFortyEightKilohertzButKeepsTheAxis)
{
    // In each row the rate divided by the decimation is at most 48000: 88200 / 2 = 44100 and
    // 768000 / 16 = 48000.
    const std::pair<float, int> rates[] = {{44100.0f, 1}, {48000.0f, 1},  {88200.0f, 2},
                                           {96000.0f, 2}, {192000.0f, 4}, {768000.0f, 16}};
    for (const auto& [rate, decimation] : rates)
    {
        const auto analyser = makeAnalyser();
        analyser->setSampleRate(2, rate);
        EXPECT_EQ(analyser->getDecimation(), decimation) << rate;
        // The reported width stays at 21.53 Hz for every rate, although the decimated rate may be
        // 48000 Hz.
        EXPECT_FLOAT_EQ(analyser->getBinWidth(), 44100.0f / fftSize);
    }
}

TEST(SpectrumAnalyser, FirstLevelsComeTwelveBlocksAfterTheFirstHalfFrame)
{
    const auto analyser = makeAnalyser();
    const int hopBlocks = fftSize / 2 / blockSize;
    // With 32-sample blocks a half frame is 32 blocks, so 43 blocks must leave every point silent
    // and the 44th brings the first levels.
    feedSine(*analyser, 1000.0, 44100.0, hopBlocks + 11);
    for (int p = 0; p < analyser->getNumMappedPoints(); ++p)
        ASSERT_EQ(analyser->getLevelDb(p), SpectrumAnalyser::silentLevelDb);

    feedSine(*analyser, 1000.0, 44100.0, 1, (long)(hopBlocks + 11) * blockSize);
    float loudest = SpectrumAnalyser::silentLevelDb;
    for (int p = 0; p < analyser->getNumMappedPoints(); ++p)
        loudest = std::max(loudest, analyser->getLevelDb(p));
    EXPECT_GT(loudest, 0.0f);
}

TEST(SpectrumAnalyser, KnownSinesShowAtTheirBinsWithTheWindowedLevel)
{
    // A point on the sparse part of the axis and two on the upper, every-second-position part.
    for (const int channels : {1, 2})
        for (const double place : {0.0, 0.5, 0.95})
        {
            const auto analyser = makeAnalyser();
            analyser->setSampleRate(channels, 44100.0f);
            // Starts at point 2 and scales by the count less 3, which keeps the index in range for
            // every place below 1.
            const int point = 2 + (int)(place * (analyser->getNumMappedPoints() - 3));
            const int bin = analyser->getPointBin(point);

            // A sine at a bin's exact frequency has a whole number of cycles per frame, so the
            // window spreads it only to the adjacent bins.
            feedSine(*analyser, bin * 44100.0 / fftSize, 44100.0, 8 * fftSize / blockSize);

            // A full-scale sine in a Hann window: |X| = n/4; channels add their powers.
            const double expected =
                20.0 * std::log10(fftSize / 4.0) - 16.0 + 10.0 * std::log10((double)channels);
            // For one channel this is 54.19 - 16 = 38.19 dB; two equal channels double the power
            // and add 3.01 dB.
            EXPECT_NEAR(analyser->getLevelDb(point), expected, 0.1) << bin;
            for (int p = 0; p < analyser->getNumMappedPoints(); ++p)
                if (std::abs(analyser->getPointBin(p) - bin) > 3)
                    EXPECT_LT(analyser->getLevelDb(p), expected - 40.0) << bin << " " << p;
        }
}

TEST(SpectrumAnalyser, AtNinetySixKilohertzABinShowsAFrequencyAboutNinePercentHigher)
{
    const auto analyser = makeAnalyser();
    analyser->setSampleRate(2, 96000.0f);
    const int point = analyser->getNumMappedPoints() / 2;
    const int bin = analyser->getPointBin(point);

    // Decimated to 48 kHz, bin 200 holds 200 x 48000 / 2048 Hz.
    feedSine(*analyser, bin * 48000.0 / fftSize, 96000.0, 16 * fftSize / blockSize);
    float loudest = SpectrumAnalyser::silentLevelDb;
    int loudestPoint = -1;
    for (int p = 0; p < analyser->getNumMappedPoints(); ++p)
        if (analyser->getLevelDb(p) > loudest)
            loudest = analyser->getLevelDb(p), loudestPoint = p;
    // The strict comparison keeps the first of equally loud points, and -1 would mean that nothing
    // rose above silence.
    EXPECT_EQ(loudestPoint, point);
}

TEST(SpectrumAnalyser, LevelsFallByOnePointFourDecibelsPerFrameAfterSilence)
{
    const auto analyser = makeAnalyser();
    const int point = analyser->getNumMappedPoints() / 2;
    const int hopBlocks = fftSize / 2 / blockSize;
    feedSine(*analyser, analyser->getPointBin(point) * 44100.0 / fftSize, 44100.0, 8 * hopBlocks);
    const float loud = analyser->getLevelDb(point);

    // Two half frames until a frame is silent; after that each frame takes 1.4 dB off.
    {
        zeltest::ScopedAllocationCounter allocations;
        // A frequency of 0 makes every sample sin(0) = 0, so this feeds silence.
        feedSine(*analyser, 0.0, 44100.0, 2 * hopBlocks);
        EXPECT_EQ(allocations.getCount(), 0);
    }
    const float silentOnce = analyser->getLevelDb(point);
    EXPECT_NEAR(silentOnce, loud - 1.4f, 1e-3f);
    feedSine(*analyser, 0.0, 44100.0, 3 * hopBlocks);
    // One frame is analysed per half frame of input, so three more take off 3 x 1.4 = 4.2 dB.
    EXPECT_NEAR(analyser->getLevelDb(point), silentOnce - 3 * 1.4f, 1e-3f);

    // Reset drops the levels at once instead of letting them fall frame by frame.
    analyser->reset();
    EXPECT_EQ(analyser->getLevelDb(point), SpectrumAnalyser::silentLevelDb);
}

TEST(SpectrumAnalyser, RefusesSizesAndRangesItCannotShow)
{
    struct Case
    {
        int fftSize, firstBin, numPoints;
        float topFrequency;
    };
    // Each row departs from the accepted 2048, 1, 325, 20000. 2000 is no power of two, bin 0 has
    // no place on a logarithmic axis, bin 1024 lies at 22050 Hz and so above the top frequency,
    // and bin 10 lies at 215 Hz, above a top of 100 Hz. 30000 Hz exceeds half of 44100 Hz.
    const Case cases[] = {
        {2000, 1, 325, 20000.0f},      {512, 1, 325, 20000.0f},     {1 << 17, 1, 325, 20000.0f},
        {2048, 0, 325, 20000.0f},      {2048, 1024, 325, 20000.0f}, {2048, 1, 0, 20000.0f},
        {2048, 1, 100000, 20000.0f},   {2048, 1, 325, 30000.0f},    {2048, 10, 325, 100.0f},
        {2048, 1, 325, std::nanf("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumAnalyser::create(c.fftSize, c.firstBin, c.numPoints, c.topFrequency),
                  nullptr)
            << c.fftSize << " " << c.firstBin << " " << c.numPoints << " " << c.topFrequency;
}
} // namespace
