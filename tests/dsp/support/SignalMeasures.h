#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

/** Measurements on rendered channels. Ranges are [begin, end) sample indexes; end is clipped to
    the signal's length. */
namespace dsptest::measures
{
using Signal = std::vector<float>;

inline size_t clippedEnd(const Signal& x, size_t end)
{
    return std::min(end, x.size());
}

inline double rms(const Signal& x, size_t begin = 0, size_t end = SIZE_MAX)
{
    end = clippedEnd(x, end);
    if (end <= begin)
        return 0.0;

    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

inline float peak(const Signal& x, size_t begin = 0, size_t end = SIZE_MAX)
{
    end = clippedEnd(x, end);
    float result = 0.0f;
    for (size_t i = begin; i < end; ++i)
        result = std::max(result, std::abs(x[i]));
    return result;
}

/** Index of the largest magnitude in [begin, end). */
inline size_t peakIndex(const Signal& x, size_t begin = 0, size_t end = SIZE_MAX)
{
    end = clippedEnd(x, end);
    size_t best = begin;
    for (size_t i = begin; i < end; ++i)
        if (std::abs(x[i]) > std::abs(x[best]))
            best = i;
    return best;
}

/** The largest difference between neighbouring samples in [begin, end): a click shows as a
    step far above what the signal's own slope gives. */
inline float largestStep(const Signal& x, size_t begin = 0, size_t end = SIZE_MAX)
{
    end = clippedEnd(x, end);
    float result = 0.0f;
    for (size_t i = begin + 1; i < end; ++i)
        result = std::max(result, std::abs(x[i] - x[i - 1]));
    return result;
}

/** The delay (0..maxLag samples) at which output best matches input, by cross-correlation. */
inline int lagSamples(const Signal& input, const Signal& output, int maxLag)
{
    int bestLag = 0;
    double best = -1.0e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t i = static_cast<size_t>(lag); i < output.size(); ++i)
            sum += static_cast<double>(output[i]) * input[i - static_cast<size_t>(lag)];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

/** The amplitude of the component at frequencyHz in x[begin, end), by the Goertzel recursion
    over Hann-windowed samples (a unit sine measures 1; components far from it leak below
    -100 dB). */
inline double goertzelAmplitude(const Signal& x, double frequencyHz, double sampleRate,
                                size_t begin = 0, size_t end = SIZE_MAX)
{
    end = clippedEnd(x, end);
    const size_t n = end - begin;
    const double w = 2.0 * M_PI * frequencyHz / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / n);
        const double s0 = window * x[begin + i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 4.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(n);
}

inline double toDb(double gain)
{
    return 20.0 * std::log10(std::max(gain, 1.0e-30));
}

/** True when every sample is finite and none is denormal. */
inline bool isFiniteAndNormal(const Signal& x)
{
    return std::all_of(x.begin(), x.end(),
                       [](float v) { return std::isfinite(v) && (v == 0.0f || std::isnormal(v)); });
}

/** The mean of x[begin, end): the DC a filter leaves. */
inline double mean(const Signal& x, size_t begin = 0, size_t end = SIZE_MAX)
{
    end = clippedEnd(x, end);
    if (end <= begin)
        return 0.0;

    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += x[i];
    return sum / static_cast<double>(end - begin);
}
} // namespace dsptest::measures
