#include "dsp/models/echo/HumLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
const int16_t* samples()
{
    return HumLoop::get().getSamples();
}

/** Amplitude of the component that completes cycles periods over the loop. */
double amplitudeOf(int cycles)
{
    double re = 0.0, im = 0.0;
    for (int n = 0; n < HumLoop::numSamples; ++n)
    {
        const double w = 6.283185307179586 * cycles * n / HumLoop::numSamples;
        re += samples()[n] * std::cos(w);
        im += samples()[n] * std::sin(w);
    }
    return 2.0 * std::hypot(re, im) / HumLoop::numSamples;
}

TEST(HumLoop, IsTheSameLoopSampleForSample)
{
    // FNV-1a over the little-endian bytes of every sample: any change of the synthesis that
    // moves one sample by one step shows here.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (int n = 0; n < HumLoop::numSamples; ++n)
    {
        const auto bits = static_cast<std::uint64_t>(static_cast<std::uint16_t>(samples()[n]));
        for (const auto byte : {bits & 0xffu, bits >> 8})
            hash = (hash ^ byte) * 0x100000001b3u;
    }

    EXPECT_EQ(hash, 0xf825ca82ad95f4u);
    EXPECT_EQ(samples()[0], -8063);
    EXPECT_EQ(samples()[1000], 14414);
    EXPECT_EQ(samples()[HumLoop::numSamples - 1], -12530);
}

TEST(HumLoop, HasTheStatedLevel)
{
    double sumOfSquares = 0.0;
    for (int n = 0; n < HumLoop::numSamples; ++n)
        sumOfSquares += static_cast<double>(samples()[n]) * samples()[n];

    EXPECT_NEAR(std::sqrt(sumOfSquares / HumLoop::numSamples), HumLoop::rmsLevel, 10.0);
}

TEST(HumLoop, OddHarmonicsOfFiftyHertzDominate)
{
    // 87 cycles over the loop are 50.016 Hz at 44.1 kHz.
    const struct
    {
        int harmonic;
        double amplitude;
    } harmonics[] = {{1, 2970}, {2, 515}, {3, 11040}, {5, 3890}, {7, 550}};

    for (const auto& h : harmonics)
        EXPECT_NEAR(amplitudeOf(87 * h.harmonic), h.amplitude, 0.05 * h.amplitude + 60.0)
            << "harmonic " << h.harmonic;

    EXPECT_LT(amplitudeOf(87 * 9), 300.0);
}

} // namespace
