#pragma once

/** A control value that walks towards its target by one step per call of step().

    Multiplicative glides step by a factor of 1.005 (or 1/1.005); additive glides by 0.001, or
    by 0.01 when coarse is non-zero. The glide ends exactly on the target. A plain record: the
    owner sets target and gliding itself, or through glideTo and jumpToTarget. Real-time safe.
*/
struct ValueGlide
{
    float current = 0.0f;
    float target = 0.0f;
    bool gliding = false;
    int multiplicative = 0; ///< 1 = multiplicative steps
    int coarse = 0;         ///< non-zero = coarse additive steps

    /** Starts gliding towards newTarget. */
    void glideTo(float newTarget) noexcept
    {
        target = newTarget;
        gliding = true;
    }

    /** Ends any glide on the target at once. */
    void jumpToTarget() noexcept
    {
        current = target;
        gliding = false;
    }

    /** One glide step; returns whether the value was gliding when called. */
    bool step() noexcept;
};
