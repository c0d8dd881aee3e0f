#pragma once

#include "dsp/filters/BiquadSection.h"

/** Four biquad sections in series: the element a kernel cross-fader fades between when a model
    swaps whole equaliser curves. A plain record. */
struct BiquadCascade
{
    BiquadSection sections[4];

    /** Zeroes the histories of all four sections; their designs stay. */
    void clearHistory() noexcept
    {
        for (auto& section : sections)
            section.clearHistory();
    }
};
