#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

/** Generated test signals, one channel of numSamples samples each. Randomness is seeded, so a
    test sees the same noise on every run. */
namespace dsptest::signals
{
using Signal = std::vector<float>;

inline Signal silence(int numSamples)
{
    return Signal(static_cast<size_t>(numSamples), 0.0f);
}

/** A single sample of amplitude at position. */
inline Signal impulse(int numSamples, int position = 0, float amplitude = 1.0f)
{
    auto x = silence(numSamples);
    x[static_cast<size_t>(position)] = amplitude;
    return x;
}

/** 0 before position, amplitude from it on. */
inline Signal step(int numSamples, int position = 0, float amplitude = 1.0f)
{
    auto x = silence(numSamples);
    for (size_t i = static_cast<size_t>(position); i < x.size(); ++i)
        x[i] = amplitude;
    return x;
}

/** A sine of frequencyHz at sampleRate, starting at phase 0. */
inline Signal sine(int numSamples, double frequencyHz, double sampleRate, float amplitude = 1.0f)
{
    Signal x(static_cast<size_t>(numSamples));
    const double step = 2.0 * M_PI * frequencyHz / sampleRate;
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * static_cast<float>(std::sin(step * static_cast<double>(i)));
    return x;
}

/** The sum of equal-amplitude sines of the given frequencies. */
inline Signal sines(int numSamples, const std::vector<double>& frequenciesHz, double sampleRate,
                    float amplitude)
{
    auto x = silence(numSamples);
    for (double f : frequenciesHz)
    {
        const auto one = sine(numSamples, f, sampleRate, amplitude);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += one[i];
    }
    return x;
}

/** A sine whose frequency rises exponentially from startHz to endHz over the signal. */
inline Signal sweep(int numSamples, double startHz, double endHz, double sampleRate,
                    float amplitude = 1.0f)
{
    Signal x(static_cast<size_t>(numSamples));
    const double duration = numSamples / sampleRate;
    const double rate = std::log(endHz / startHz) / duration;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        const double phase = 2.0 * M_PI * startHz * (std::exp(rate * t) - 1.0) / rate;
        x[i] = amplitude * static_cast<float>(std::sin(phase));
    }
    return x;
}

/** Uniform white noise in [-amplitude, amplitude]. */
inline Signal noise(int numSamples, float amplitude = 1.0f, uint32_t seed = 1)
{
    std::minstd_rand random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    Signal x(static_cast<size_t>(numSamples));
    for (auto& sample : x)
        sample = uniform(random);
    return x;
}
} // namespace dsptest::signals
