#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace dsptest
{
/** n samples of a unit sine of frequency (Hz) at rate (Hz). */
inline std::vector<float> sineWave(double frequency, double rate, size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float)std::sin(2.0 * M_PI * frequency / rate * (double)i);
    return x;
}

/** The amplitude of the component at frequency (Hz) in x[start..] sampled at rate (Hz), by a
    Hann-windowed single-bin DFT (other components far from it leak below -100 dB). */
inline double toneAmplitude(const std::vector<float>& x, double frequency, double rate,
                            size_t start)
{
    const size_t n = x.size() - start;
    std::complex<double> sum = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * (double)i / (double)n);
        sum += window * (double)x[start + i] *
               std::polar(1.0, -2.0 * M_PI * frequency / rate * (double)(start + i));
    }

    return 4.0 * std::abs(sum) / (double)n;
}
} // namespace dsptest
