#pragma once

#include <cmath>

/** Moves a control value one 32-sample block towards its target, as every model glides its
    controls: current += (target - current) x 0.08, and a result below 1e-6 in magnitude
    becomes exactly 0. */
inline float glideControl(float current, float target) noexcept
{
    constexpr float glideFactorPerBlock = 0.08f;
    constexpr float snapToZeroBelow = 1.0e-6f;

    const float next = current + (target - current) * glideFactorPerBlock;
    return std::abs(next) < snapToZeroBelow ? 0.0f : next;
}
