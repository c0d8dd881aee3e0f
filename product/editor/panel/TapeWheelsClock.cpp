/*
 * Runs in two steps per tick: shouldRun's answer is meant for advance, which derives the frame
 * from elapsed time rather than counting ticks.
 */
#include "product/editor/panel/TapeWheelsClock.h"

bool TapeWheelsClock::shouldRun(int mode, bool powerOn, bool processing, bool keyWindow,
                                juce::uint32 approximateNowMs) noexcept
{
    if (!powerOn || !processing || mode == modeOff)
        return false;

    if (mode != modeWhileKeyWindow)
        return true;

    if (keyWindow)
        lastKeyWindowMs = approximateNowMs;

    // Unsigned subtraction stays correct when the counter wraps.
    return approximateNowMs - lastKeyWindowMs <= keyWindowGraceMs;
}

int TapeWheelsClock::advance(bool run, juce::uint32 nowMs, int currentFrame,
                             int numFrames) noexcept
{
    if (startTimeMs == 0)
    {
        if (run && numFrames > 0)
        {
            // Zero means stopped, so a start at time 0 is stored as 1.
            startTimeMs = nowMs == 0 ? 1 : nowMs;
            startFrame = currentFrame;
        }
        return currentFrame;
    }

    auto frame = currentFrame;

    if (numFrames > 0)
    {
        const auto elapsedMs = (juce::uint64)(juce::uint32)(nowMs - startTimeMs);
        // After 500 ms this is 22 steps; from frame 10 of 30 that shows (22 + 10) % 30 = 2. The
        // 64-bit product cannot overflow.
        const auto steps = elapsedMs * framesPerSecond / 1000;
        frame = (int)((steps + (juce::uint64)juce::jmax(0, startFrame)) % (juce::uint64)numFrames);
    }

    if (!run)
        startTimeMs = 0;

    return frame;
}
