#include "dsp/models/delays/TapTiming.h"

#include <algorithm>
#include <cmath>

namespace
{
// Tap positions per 300000 samples: equal steps (quantized) and the irregular spacing.
constexpr float quantizedPositions[TapTiming::numTaps] = {555, 1110, 1665, 2220, 2775, 3330};
constexpr float irregularPositions[TapTiming::numTaps] = {397, 663, 1195, 1727, 2791, 3330};

// Note lengths in whole notes, by "Delay Sync Division" index.
constexpr float divisions[] = {0.0625f, 0.09375f, 0.0833333f, 0.125f, 0.1875f, 0.166667f,
                               0.25f,   0.375f,   0.333333f,  0.5f,   0.75f};
constexpr int numDivisions = static_cast<int>(sizeof(divisions) / sizeof(divisions[0]));

constexpr float fadeStep = 0.004f;
constexpr int fourthTap = 3;

// Enough halvings to bring any finite float below the lines' length.
constexpr int maxHalvings = 128;
} // namespace

TapTiming::TapTiming()
{
    updateTapPositions();
}

void TapTiming::setSampleRate(float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateTargetTime();
    updateTapPositions();
}

void TapTiming::setTempo(float bpm) noexcept
{
    tempo = std::isfinite(bpm) && bpm > 0.0f ? bpm : defaultTempo;
    updateTargetTime();
}

void TapTiming::setQuantize(float normalised) noexcept
{
    quantize = normalised;
    fadeState = 1;
}

void TapTiming::setRequestedMode(int mode) noexcept
{
    requestedMode = std::clamp(mode, 0, 2);
    updateTargetTime();
}

void TapTiming::setSyncDivision(int index) noexcept
{
    syncDivision = divisions[std::clamp(index, 0, numDivisions - 1)];
    updateTargetTime();
}

void TapTiming::setFixedFactor(float factor) noexcept
{
    fixedFactor = factor;
    // A continuous time follows the factor by gliding; a fixed one, or one about to become
    // fixed (a mode set just before the factor), takes it through a fade.
    if (activeMode != continuous || requestedMode != continuous)
        updateTargetTime();
}

void TapTiming::setRegenerationTap(int tap) noexcept
{
    regenerationTap = tap;
    updateTargetTime();
}

void TapTiming::updateTapPositions() noexcept
{
    for (int i = 0; i < numTaps; ++i)
        tapPositions[i] =
            sampleRate *
            (quantize * quantizedPositions[i] + (1.0f - quantize) * irregularPositions[i]) /
            300000.0f;
}

void TapTiming::updateTargetTime() noexcept
{
    if (requestedMode == synced)
    {
        const float reference =
            tapPositions[regenerationTap == fourthTap ? fourthTap : numTaps - 1];
        targetTime = syncDivision * 240.0f * sampleRate / tempo / reference;
    }
    else
    {
        targetTime = 30.0f * fixedFactor;
    }

    if (std::abs(targetTime - activeTime) > 0.001f || requestedMode != activeMode)
        fadeState = 1;
}

bool TapTiming::stepFade() noexcept
{
    if (fadeState == 2)
    {
        fadeGain += fadeStep;
        if (fadeGain >= 1.0f)
        {
            fadeState = 0;
            fadeGain = 1.0f;
        }
    }
    else if (fadeState == 1)
    {
        fadeGain -= fadeStep;
        if (fadeGain <= 0.0f)
        {
            fadeState = 2;
            fadeGain = 0.0f;
            activeTime = targetTime;
            activeMode = requestedMode;
            updateTapPositions();
            return true;
        }
    }

    return false;
}

float TapTiming::tapDelaySamples(int i, float controlValue) const noexcept
{
    const float base = tapPositions[i];

    if (activeMode == continuous)
        return std::min(base * controlValue, longestDelaySamples);

    float d = base * activeTime + base * controlValue;
    for (int halvings = 0; d > longestDelaySamples && halvings < maxHalvings; ++halvings)
        d *= 0.5f;

    // Only a non-finite delay is still out of range here.
    return std::isfinite(d) ? std::max(d, shortestDelaySamples) : shortestDelaySamples;
}

float TapTiming::meterDelaySeconds(int i) const noexcept
{
    return (activeMode == continuous ? fixedFactor : activeTime) * tapPositions[i] / sampleRate;
}
