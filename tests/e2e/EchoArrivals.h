#pragma once

#include "JackProbeClient.h"

#include <vector>

namespace zeltest
{
// The test signal the probe plays into the program: one impulse.
constexpr float impulseAmplitude = 0.5f;
constexpr double dryGain = 0.5; // "mix" 5 of 10

// The default state: one play head (the fourth, a whole time) on the "ECHO" selector, which
// gives a single repeat.
constexpr double defaultTimeSeconds = 0.301;
// Where the first play head sits, as a fraction of the time.
constexpr double firstHeadFraction = 0.261;

/** Where an echo is expected after the dry impulse, or where none may be. */
struct Arrival
{
    double seconds;
    bool present;
};

size_t samplesFor(double seconds, double sampleRate);
size_t peakIndex(const std::vector<float>& x, size_t begin, size_t end);
float peak(const std::vector<float>& x, size_t begin, size_t end);

/** Checks the channels (0 and 1 for out_1 and out_2): the dry impulse at half its level, each
    present echo on time (give or take the periods an xrun moved) and well above the noise
    before it, and nothing where no echo may be. */
void expectArrivals(const JackProbeClient::Recording& recording,
                    const std::vector<Arrival>& arrivals, std::vector<int> channels = {0, 1});

/** How long to record after the impulse to hear every arrival. */
double recordSecondsFor(const std::vector<Arrival>& arrivals);
} // namespace zeltest
