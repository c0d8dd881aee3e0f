#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

/** The sample rate a model works at for a requested rate (Hz): clamped to 8 kHz .. 768 kHz, so
    that a placeholder rate of a sub-model's constructor still gives sound designs. A rate that
    is not a positive finite number keeps current. */
inline float modelSampleRate(float requested, float current) noexcept
{
    if (std::isfinite(requested) && requested > 0.0f)
        return std::clamp(requested, 8000.0f, 768000.0f);

    jassertfalse;
    return current;
}
