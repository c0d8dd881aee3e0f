/*
 * Launches jobs on threads that the launcher holds, and checks when those threads go away. A
 * finished thread is removed by the message loop, while destroying the launcher stops the running
 * jobs and waits for them.
 */
#include "framework/core/threads/LambdaThreadLauncher.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

TEST(LambdaThreadLauncherConcurrency, FinishedJobRemovesItsThreadOnTheMessageThread)
{
    zeltest::ScopedMessageLoop loop;
    kp::LambdaThreadLauncher launcher;
    std::atomic<bool> ran{false};
    juce::String threadName;
    // The job holds a copy of this pointer, so the use count returns to 1 only when the job's
    // function is destroyed.
    auto captured = std::make_shared<int>(0);

    launcher.launch({[&, captured]
                     {
                         threadName = juce::Thread::getCurrentThread()->getThreadName();
                         ran = true;
                     },
                     "launched job", 1000});
    // Holds even if the job has already ended, because the message loop has not run yet.
    EXPECT_EQ(launcher.getNumLaunchedThreads(), 1);

    // The thread goes only when the message loop runs.
    ASSERT_TRUE(loop.runUntil([&] { return ran.load(); }));
    EXPECT_TRUE(loop.runUntil([&] { return launcher.getNumLaunchedThreads() == 0; }));
    EXPECT_EQ(threadName, "launched job");
    EXPECT_EQ(captured.use_count(), 1); // the job was released
}

TEST(LambdaThreadLauncherConcurrency, DestructionStopsRunningJobs)
{
    zeltest::ScopedMessageLoop loop;
    std::atomic<int> finished{0};
    std::atomic<int> started{0};

    {
        kp::LambdaThreadLauncher launcher;
        const auto job = [&]
        {
            ++started;

            while (!juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep(1);

            ++finished;
        };

        launcher.launch({job, "first", 5000});
        launcher.launch({job, "second", -1});
        // Both jobs must be inside their loops first, since a job stopped before it began might
        // never count as finished.
        ASSERT_TRUE(loop.runUntil([&] { return started == 2; }));
        EXPECT_EQ(launcher.getNumLaunchedThreads(), 2);
    }

    // Read without waiting, so the destructor must have let both jobs end.
    EXPECT_EQ(finished, 2);
    loop.runFor(50); // no update is left for the deleted threads
}

TEST(LambdaThreadLauncherConcurrency, GetInstanceIsOneLauncher)
{
    EXPECT_EQ(&kp::LambdaThreadLauncher::getInstance(), &kp::LambdaThreadLauncher::getInstance());
}
