/*
 * Checks a clock that turns elapsed milliseconds into an animation frame and decides whether the
 * wheels should run. advance remembers the time and frame at which turning began and counts from
 * there, while shouldRun remembers when the key flag was last set. Times are passed in, so no test
 * has to wait.
 */
#include "product/editor/panel/TapeWheelsClock.h"

#include <gtest/gtest.h>

namespace
{
constexpr int numFrames = 60;

TEST(TapeWheelsClock, StartsOnTheCurrentFrameAndLoopsAt44FramesPerSecond)
{
    TapeWheelsClock clock;
    const juce::uint32 start = 10000;

    EXPECT_EQ(clock.advance(true, start, 3, numFrames), 3);
    EXPECT_TRUE(clock.isTurning());
    // 20 ms * 44 / 1000 is 0.88, still no whole frame; 23 ms gives 1.01 and so moves on by one.
    EXPECT_EQ(clock.advance(true, start + 20, 3, numFrames), 3);
    EXPECT_EQ(clock.advance(true, start + 23, 3, numFrames), 4);
    EXPECT_EQ(clock.advance(true, start + 1000, 9, numFrames), 47); // from the start, not the tick
    EXPECT_EQ(clock.advance(true, start + 2000, 47, numFrames), (88 + 3) % numFrames);
}

TEST(TapeWheelsClock, StopsOnTheFrameShownAndResumesFromIt)
{
    TapeWheelsClock clock;
    clock.advance(true, 5000, 0, numFrames);
    // The stopping call still counts the time up to it: 500 ms is 22 frames. The frame passed in
    // is ignored while the clock turns.
    const auto stopped = clock.advance(false, 5500, 0, numFrames);
    EXPECT_EQ(stopped, 22);
    EXPECT_FALSE(clock.isTurning());

    EXPECT_EQ(clock.advance(false, 9000, stopped, numFrames), stopped);
    EXPECT_EQ(clock.advance(true, 9000, stopped, numFrames), stopped);
    EXPECT_EQ(clock.advance(true, 9250, stopped, numFrames), stopped + 11);
}

TEST(TapeWheelsClock, CountsAcrossTheCounterWrapAndLongRunsWithoutOverflow)
{
    TapeWheelsClock clock;
    const juce::uint32 beforeWrap = 0xffffff00u;
    clock.advance(true, beforeWrap, 0, numFrames);
    // The sum wraps past zero, but the unsigned difference is still 1000 ms, which is 44 frames.
    EXPECT_EQ(clock.advance(true, beforeWrap + 1000u, 0, numFrames), 44);

    TapeWheelsClock longRun;
    longRun.advance(true, 1, 0, 7);
    const juce::uint32 days = 0xfff00000u; // elapsed * 44 overflows 32 bits
    EXPECT_EQ(longRun.advance(true, 1 + days, 0, 7), (int)(((juce::uint64)days * 44 / 1000) % 7));
}

TEST(TapeWheelsClock, WithoutFramesTheWheelsDoNotStart)
{
    TapeWheelsClock clock;
    EXPECT_EQ(clock.advance(true, 100, 0, 0), 0);
    EXPECT_FALSE(clock.isTurning());
}

TEST(TapeWheelsClock, RunsOnlyWithPowerAudioAndAModeThatAllowsIt)
{
    struct Case
    {
        int mode;
        bool power, processing, key;
        bool runs;
    };
    const Case cases[] = {{0, true, true, true, false},  {1, true, true, true, true},
                          {1, false, true, true, false}, {1, true, false, true, false},
                          {2, true, true, false, true},  {2, false, true, false, false},
                          {7, true, true, false, true}};

    for (const auto& c : cases)
    {
        // A new clock for each case, since shouldRun remembers an earlier key flag and could let a
        // later case run.
        TapeWheelsClock clock;
        EXPECT_EQ(clock.shouldRun(c.mode, c.power, c.processing, c.key, 100000), c.runs)
            << "mode " << c.mode << " power " << c.power << " processing " << c.processing
            << " key " << c.key;
    }
}

TEST(TapeWheelsClock, InKeyWindowModeTheWheelsTurn1500MsPastTheLastFocus)
{
    TapeWheelsClock clock;
    const juce::uint32 focused = 100000;
    EXPECT_FALSE(clock.shouldRun(1, true, true, false, focused));
    EXPECT_TRUE(clock.shouldRun(1, true, true, true, focused));
    // The limit is inclusive. This call must not renew the focus time, or the next one, only 1 ms
    // later, would still be true.
    EXPECT_TRUE(clock.shouldRun(1, true, true, false, focused + 1500));
    EXPECT_FALSE(clock.shouldRun(1, true, true, false, focused + 1501));
    EXPECT_TRUE(clock.shouldRun(1, true, true, true, focused + 5000));
}
} // namespace
