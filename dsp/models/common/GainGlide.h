#pragma once

#include <cmath>

/** A smoothed linear gain: value is the control's own gain, scaleA and scaleB are factors on
    it (a solo, mute or active switch), target = value x scaleA x scaleB, and current moves 8 %
    of the way to the target per 32-sample block, snapping to 0 below 1e-6 in magnitude.

    A plain record owned by the audio thread: models write it from the block's latched controls.
*/
struct GainGlide
{
    float current = 1.0f;
    float target = 1.0f;
    float value = 1.0f;
    float scaleA = 1.0f;
    float scaleB = 1.0f;

    /** A glide that starts at gain (current, target and value); both scales 1. */
    static GainGlide at(float gain) noexcept { return {gain, gain, gain, 1.0f, 1.0f}; }

    /** Stores the control's gain and recomputes the target. */
    void setValue(float newValue) noexcept
    {
        value = newValue;
        updateTarget();
    }

    /** The gain of a level in dB as the value. */
    void setValueDb(float dB) noexcept { setValue(std::pow(10.0f, dB / 20.0f)); }

    void setScaleA(float newScale) noexcept
    {
        scaleA = newScale;
        updateTarget();
    }

    void setScaleB(float newScale) noexcept
    {
        scaleB = newScale;
        updateTarget();
    }

    /** Jumps to the target without a glide. */
    void jumpToTarget() noexcept { current = target; }

    /** setValue, then jumpToTarget. */
    void jumpTo(float newValue) noexcept
    {
        setValue(newValue);
        jumpToTarget();
    }

    /** setValueDb, then jumpToTarget. */
    void jumpToDb(float dB) noexcept
    {
        setValueDb(dB);
        jumpToTarget();
    }

    /** One block's step; returns the block's gain. */
    float step() noexcept
    {
        current += (target - current) * 0.08f;
        if (std::abs(current) < 1.0e-6f)
            current = 0.0f;
        return current;
    }

private:
    void updateTarget() noexcept { target = value * scaleA * scaleB; }
};
