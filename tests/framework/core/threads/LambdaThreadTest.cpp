/*
 * Covers a thread that runs a function given to it. The function can be replaced only while the
 * thread is stopped, and destroying the object asks the thread to exit and waits for the function
 * to return.
 */
#include "framework/core/threads/LambdaThread.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(LambdaThreadConcurrency, StartWithFunctionRunsTheFunctionOnTheThread)
{
    kp::LambdaThread thread("lambda test");
    EXPECT_FALSE(thread.hasFunction());
    std::atomic<bool> ranOnThread{false};

    thread.startWithFunction([&] { ranOnThread = juce::Thread::getCurrentThread() == &thread; });

    EXPECT_TRUE(thread.hasFunction());
    EXPECT_TRUE(thread.waitForThreadToExit(5000));
    EXPECT_TRUE(ranOnThread);
}

TEST(LambdaThreadConcurrency, RunningThreadKeepsItsFunction)
{
    kp::LambdaThread thread("lambda test");
    std::atomic<int> firstRuns{0}, secondRuns{0};
    // Holds the first function in place while the two calls below try to replace it. The event
    // stays signalled until a wait takes it, so a signal sent before the thread reaches wait() is
    // not lost.
    juce::WaitableEvent release;

    thread.startWithFunction(
        [&]
        {
            ++firstRuns;
            release.wait(5000);
        });

    thread.startWithFunction([&] { ++secondRuns; });
    thread.setFunction([&] { ++secondRuns; });
    release.signal();
    ASSERT_TRUE(thread.waitForThreadToExit(5000));

    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 0);

    // Once stopped, the function may change and the thread runs again.
    thread.startWithFunction([&] { ++secondRuns; });
    ASSERT_TRUE(thread.waitForThreadToExit(5000));
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);
}

TEST(LambdaThreadConcurrency, DestructionStopsTheThreadAndWaitsForTheFunction)
{
    std::atomic<bool> finished{false};

    {
        kp::LambdaThread thread("lambda test");
        thread.startWithFunction(
            [&]
            {
                while (!juce::Thread::currentThreadShouldExit())
                    juce::Thread::sleep(1);

                finished = true;
            });
    }

    // The function sets this as its last step, so a destructor that did not wait could leave it
    // false.
    EXPECT_TRUE(finished);
}
