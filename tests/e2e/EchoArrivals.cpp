#include "EchoArrivals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zeltest
{
namespace
{
constexpr int cubicReaderDelaySamples = 3;
constexpr double searchWindowSeconds = 0.03;
constexpr double quietMarginSeconds = 0.05;
// Wow (4 of 10 by default) moves arrivals by up to about 0.3 % of the time; each pass through
// the tape adds the filters' delay.
constexpr double arrivalToleranceSeconds = 0.001;
constexpr double arrivalToleranceFraction = 0.005;
constexpr float minimumEchoToFloorRatio = 10.0f;
constexpr float maximumAbsentToEchoRatio = 0.1f;

/** The steps from one sample to the next. An echo of the impulse is a click and the default
    hum a low tone: in the steps the hum lies far below the echoes. */
std::vector<float> stepsOf(const std::vector<float>& x)
{
    std::vector<float> steps(x.size(), 0.0f);
    for (size_t i = 1; i < x.size(); ++i)
        steps[i] = x[i] - x[i - 1];
    return steps;
}

/** Each xrun can move the program's output against the probe's clock by one JACK period: the
    whole number of periods, up to the recording's xruns, nearest to found - expected. */
double xrunShift(const JackProbeClient::Recording& recording, size_t found, size_t expected)
{
    const auto period = (double)recording.bufferSize;
    const auto periods =
        period > 0.0 ? std::round(((double)found - (double)expected) / period) : 0.0;
    return juce::jlimit(-(double)recording.xruns, (double)recording.xruns, periods) * period;
}
} // namespace

size_t samplesFor(double seconds, double sampleRate)
{
    return (size_t)std::lround(seconds * sampleRate);
}

size_t peakIndex(const std::vector<float>& x, size_t begin, size_t end)
{
    end = std::min(end, x.size());
    auto best = begin;
    for (auto i = begin; i < end; ++i)
        if (std::abs(x[i]) > std::abs(x[best]))
            best = i;
    return best;
}

float peak(const std::vector<float>& x, size_t begin, size_t end)
{
    return begin < std::min(end, x.size()) ? std::abs(x[peakIndex(x, begin, end)]) : 0.0f;
}

void expectArrivals(const JackProbeClient::Recording& recording,
                    const std::vector<Arrival>& arrivals, std::vector<int> channels)
{
    const auto rate = recording.sampleRate;
    const auto window = samplesFor(searchWindowSeconds, rate);
    double firstEcho = 1.0e9;
    for (const auto& arrival : arrivals)
        if (arrival.present)
            firstEcho = std::min(firstEcho, arrival.seconds);

    for (const auto c : channels)
    {
        SCOPED_TRACE("output " + std::to_string(c + 1));
        const auto& y = recording.channels[c];
        const auto begin = recording.impulseFrame;
        const auto dry = peakIndex(y, begin, begin + 4 * (size_t)recording.bufferSize);
        ASSERT_NEAR(std::abs(y[dry]), dryGain * impulseAmplitude, 0.1 * dryGain * impulseAmplitude)
            << "the dry impulse did not come through";
        const auto steps = stepsOf(y);

        const auto floor = peak(steps, dry + samplesFor(quietMarginSeconds, rate),
                                dry + samplesFor(firstEcho - quietMarginSeconds, rate));
        float weakestEcho = 1.0e9f;

        for (const auto& arrival : arrivals)
        {
            if (!arrival.present)
                continue;

            const auto expected = dry + samplesFor(arrival.seconds, rate) + cubicReaderDelaySamples;
            const auto found = peakIndex(steps, expected - window, expected + window);
            const auto tolerance = (double)samplesFor(
                arrivalToleranceSeconds + arrivalToleranceFraction * arrival.seconds, rate);
            EXPECT_NEAR((double)found, (double)expected + xrunShift(recording, found, expected),
                        tolerance)
                << "echo at " << arrival.seconds << " s";
            weakestEcho = std::min(weakestEcho, std::abs(steps[found]));
        }

        EXPECT_GT(weakestEcho, minimumEchoToFloorRatio * floor) << "noise floor " << floor;

        for (const auto& arrival : arrivals)
        {
            if (arrival.present)
                continue;

            const auto expected = dry + samplesFor(arrival.seconds, rate) + cubicReaderDelaySamples;
            EXPECT_LT(peak(steps, expected - window, expected + window),
                      maximumAbsentToEchoRatio * weakestEcho)
                << "an echo at " << arrival.seconds << " s";
        }
    }
}

double recordSecondsFor(const std::vector<Arrival>& arrivals)
{
    double last = 0.0;
    for (const auto& arrival : arrivals)
        last = std::max(last, arrival.seconds);
    return last + 2.0 * searchWindowSeconds + 0.1;
}
} // namespace zeltest
