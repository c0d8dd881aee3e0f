#include "dsp/models/echo/HumLoop.h"

#include <gtest/gtest.h>

#include <cmath>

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
