#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

/** The rate (Hz) a model prepares for: requested within 8 kHz to 768 kHz, the range its buffers
    and designs are sized for, or current when requested is not a positive finite number. */
inline float preparedSampleRate(float requested, float current) noexcept
{
    if (std::isfinite(requested) && requested > 0.0f)
        return std::clamp(requested, 8000.0f, 768000.0f);

    jassertfalse;
    return current;
}
