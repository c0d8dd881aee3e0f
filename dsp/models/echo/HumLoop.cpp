#include "dsp/models/echo/HumLoop.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
// The fundamental completes this many cycles over the loop: 87 x 44100 / 76709, about 50.016 Hz.
constexpr int fundamentalCyclesPerLoop = 87;

// Amplitudes in sample units of harmonics 1 to 7 (50 Hz to 350 Hz); the odd ones dominate.
constexpr double lowHarmonicAmplitudes[] = {2970.0, 515.0, 11040.0, 155.0, 3890.0, 220.0, 550.0};
constexpr int numLowHarmonics = 7;

// Harmonics 8 to 40 fall from 280 sample units with 1/h.
constexpr int highestHarmonic = 40;
constexpr double firstHighHarmonicAmplitude = 280.0;

// RMS of the broadband noise floor in sample units.
constexpr double noiseFloorRms = 5160.0;

constexpr double twoPi = 6.283185307179586;

double harmonicAmplitude(int harmonic)
{
    if (harmonic <= numLowHarmonics)
        return lowHarmonicAmplitudes[harmonic - 1];

    return firstHighHarmonicAmplitude * (numLowHarmonics + 1) / harmonic;
}
} // namespace

const HumLoop& HumLoop::get()
{
    static const HumLoop loop;
    return loop;
}

HumLoop::HumLoop()
{
    // Fixed seed: the loop is the same on every run. minstd_rand's sequence is fully specified,
    // unlike the standard distributions, so the raw values are mapped by hand.
    std::minstd_rand random(0x48554d);
    const auto nextUniform = [&random] // [-1, 1)
    {
        return 2.0 * static_cast<double>(random() - std::minstd_rand::min()) /
                   (static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min()) + 1.0) -
               1.0;
    };

    std::vector<double> phases(highestHarmonic);
    for (auto& phase : phases)
        phase = nextUniform() * twoPi;

    // Harmonic h advances 87 h loop steps per sample, so every phase it reaches is a whole
    // step k of the loop: a table of the N step angles and the sum formula replace one sine
    // per harmonic and sample.
    std::vector<double> sines(numSamples), cosines(numSamples);
    for (int k = 0; k < numSamples; ++k)
    {
        const double angle = twoPi * k / numSamples;
        sines[k] = std::sin(angle);
        cosines[k] = std::cos(angle);
    }

    std::vector<double> sineWeights(highestHarmonic), cosineWeights(highestHarmonic);
    std::vector<int> steps(highestHarmonic, 0);
    for (int h = 1; h <= highestHarmonic; ++h)
    {
        sineWeights[h - 1] = harmonicAmplitude(h) * std::cos(phases[h - 1]);
        cosineWeights[h - 1] = harmonicAmplitude(h) * std::sin(phases[h - 1]);
    }

    const double uniformNoisePeak = noiseFloorRms * std::sqrt(3.0);
    std::vector<double> loop(numSamples);
    double sumOfSquares = 0.0;

    for (int n = 0; n < numSamples; ++n)
    {
        double value = nextUniform() * uniformNoisePeak;

        for (int h = 1; h <= highestHarmonic; ++h)
        {
            auto& k = steps[h - 1];
            value += sineWeights[h - 1] * sines[k] + cosineWeights[h - 1] * cosines[k];
            k += fundamentalCyclesPerLoop * h;
            if (k >= numSamples)
                k -= numSamples;
        }

        loop[n] = value;
        sumOfSquares += value * value;
    }

    const double scale = rmsLevel / std::sqrt(sumOfSquares / numSamples);
    samples.resize(numSamples);

    for (int n = 0; n < numSamples; ++n)
        samples[n] =
            static_cast<int16_t>(std::clamp(std::lround(loop[n] * scale), -32768L, 32767L));
}
