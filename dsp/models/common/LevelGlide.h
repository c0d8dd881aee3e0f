#pragma once

#include <cmath>

/** A linear gain that moves 8 % of the way to its target per 32-sample block; a gain that
    falls below 1e-6 in magnitude snaps to 0. Audio thread only; starts at unity. */
struct LevelGlide
{
    float current = 1.0f;
    float target = 1.0f;

    /** Sets the target from a level in dB. */
    void setTargetDb(float dB) noexcept { target = std::pow(10.0f, dB / 20.0f); }

    /** One block's step; returns the new gain. */
    float step() noexcept
    {
        current += (target - current) * 0.08f;
        if (std::abs(current) < 1.0e-6f)
            current = 0.0f;
        return current;
    }
};
