#include "dsp/models/modulation/VoiceLine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int minimumLength = 16384;

// Longer than any section's delay: the Symphonic one reaches about 44 ms.
constexpr double longestDelaySeconds = 0.05;
} // namespace

VoiceLine::VoiceLine() : line(minimumLength, false)
{
    line.feedback = 0.0f;
    reset();
}

void VoiceLine::setSampleRate(float sampleRate)
{
    const int previousLength = line.length;
    line.setLength(
        std::max(minimumLength, static_cast<int>(std::ceil(longestDelaySeconds * sampleRate))));

    if (line.length != previousLength)
        reset();
}

void VoiceLine::reset() noexcept
{
    line.clear();
    line.combDelay = CombVariable::initialCombDelaySamples << DelayItem::combFractionBits;
}

void VoiceLine::process(float* out, const float* in, float delaySamples) noexcept
{
    // A delay below one sample would read the oldest end of the ring instead.
    const float delay =
        std::isnan(delaySamples) ? 1.0f : std::clamp(delaySamples, 1.0f, longestDelaySamples());
    line.processCombBlock(out, in, delay);
}
