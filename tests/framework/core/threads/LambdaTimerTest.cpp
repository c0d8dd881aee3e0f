/*
 * Checks that a timer calls its function on the message thread, and that the function can be
 * emptied while the timer runs.
 */
#include "framework/core/threads/LambdaTimer.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

TEST(LambdaTimer, CallsItsFunctionOnTheMessageThread)
{
    zeltest::ScopedMessageLoop loop;
    int calls = 0;
    bool onMessageThread = true;
    kp::LambdaTimer timer(
        [&]
        {
            ++calls;
            // Once false it stays false, so one call on a wrong thread is enough to fail.
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        });

    timer.startTimer(10);
    EXPECT_TRUE(loop.runUntil([&] { return calls >= 2; }));
    EXPECT_TRUE(onMessageThread);

    timer.setFunction({});
    const auto callsBefore = calls;
    loop.runFor(50); // the timer still runs, with nothing to call
    EXPECT_EQ(calls, callsBefore);
}
