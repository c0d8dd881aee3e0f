/*
 * Advances a gliding value by one multiplicative or additive step and stops it exactly on the
 * target.
 */
#include "dsp/interpolators/ValueGlide.h"

namespace
{
constexpr float upFactor = 1.005f;
constexpr float downFactor = 0.99502486f; // 1 / 1.005
constexpr float fineStep = 0.001f;
constexpr float coarseStep = 0.01f;
} // namespace

bool ValueGlide::step() noexcept
{
    if (!gliding)
        return false;

    const bool rising = target > current;

    if (multiplicative == 1)
    {
        current *= rising ? upFactor : downFactor;
    }
    else
    {
        const float increment = coarse != 0 ? coarseStep : fineStep;
        current += rising ? increment : -increment;
    }

    // An overshoot ends the glide too: from 0 to 0.0025 in fine steps, the third step gives 0.003,
    // replaced by 0.0025.
    const bool reached = rising ? current >= target : current <= target;

    if (reached)
    {
        current = target;
        gliding = false;
    }

    return true;
}
