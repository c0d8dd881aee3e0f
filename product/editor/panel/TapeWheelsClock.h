#pragma once

#include <juce_core/juce_core.h>

/** When the tape wheels turn and which frame they show: 44 frames per second counted from the
    moment they started, so timer jitter does not change their speed. Times are milliseconds of
    JUCE's 32-bit counters, compared with wrap-around. Message thread only. */
class TapeWheelsClock
{
public:
    static constexpr int framesPerSecond = 44;
    /** How long the wheels keep turning in key-window mode after the window lost the focus. */
    static constexpr juce::uint32 keyWindowGraceMs = 1500;

    /** Wheel-animation modes of the preference; any other value turns whatever has focus. */
    static constexpr int modeOff = 0, modeWhileKeyWindow = 1;

    /** Whether the wheels should turn now: power on, audio flowing and the mode allowing it.
        In key-window mode a key window renews the grace period. */
    bool shouldRun(int mode, bool powerOn, bool processing, bool keyWindow,
                   juce::uint32 approximateNowMs) noexcept;

    /** The frame to show after this tick given the frame shown now. Starting takes the current
        frame as the origin and shows it; stopping keeps the frame just computed. */
    int advance(bool run, juce::uint32 nowMs, int currentFrame, int numFrames) noexcept;

    bool isTurning() const noexcept { return startTimeMs != 0; }

private:
    juce::uint32 startTimeMs = 0;
    int startFrame = -1;
    juce::uint32 lastKeyWindowMs = 0;
};
