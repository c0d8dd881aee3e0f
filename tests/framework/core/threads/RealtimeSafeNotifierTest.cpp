/*
 * Exercises notifiers that are raised with notify() and handled on the message thread. A raise
 * from a worker only sets a pending flag; a shared dispatcher thread polls for it and posts a pass
 * to the message loop, which calls the handler. On the message thread, or without a message
 * manager, the handler runs before notify() returns. The dispatcher runs only while a notifier
 * exists, so tests that check this need all earlier notifiers to be gone.
 */
#include "framework/core/threads/DispatcherThread.h"
#include "framework/core/threads/RealtimeSafeNotifier.h"

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace
{
/** Counts its notifications and whether each ran on the message thread. */
struct CountingNotifier : kp::RealtimeSafeNotifier
{
    void handleNotification() override
    {
        ++calls;
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    int calls = 0;
    bool onMessageThread = true;
};

// Joins before returning, so the message loop cannot turn during the raises, and variables written
// by the function can be read afterwards without a lock.
template <typename Function> void runOnWorker(Function&& function)
{
    std::thread worker(std::forward<Function>(function));
    worker.join();
}

bool isDispatcherRunning()
{
    return kp::DispatcherThread::getInstance().isRunning();
}
} // namespace

TEST(RealtimeSafeNotifier, WithoutMessageManagerRunsTheCallbackAtOnceOnTheCaller)
{
    // A message manager left over from another test would turn the direct call into a posted one,
    // and no loop runs here to deliver it.
    ASSERT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    kp::RealtimeSafeNotifier notifier;
    std::thread::id calledOn;
    notifier.callback = [&] { calledOn = std::this_thread::get_id(); };

    std::thread::id workerId;
    runOnWorker(
        [&]
        {
            workerId = std::this_thread::get_id();
            notifier.notify();
        });

    EXPECT_EQ(calledOn, workerId);
    EXPECT_FALSE(notifier.isPending());
}

TEST(RealtimeSafeNotifier, ConsumePendingReturnsAndClearsTheFlag)
{
    zeltest::ScopedMessageLoop loop;
    CountingNotifier notifier;
    runOnWorker([&] { notifier.notify(); });

    // Still pending whatever the dispatcher has done so far, because its pass needs the message
    // loop.
    EXPECT_TRUE(notifier.isPending());
    EXPECT_TRUE(notifier.consumePending());
    EXPECT_FALSE(notifier.isPending());
    EXPECT_FALSE(notifier.consumePending());

    loop.runFor(100);
    EXPECT_EQ(notifier.calls, 0); // the flag was taken before the dispatcher's pass
}

TEST(RealtimeSafeNotifier, OnTheMessageThreadRunsBeforeReturning)
{
    zeltest::ScopedMessageLoop loop;
    CountingNotifier notifier;

    notifier.notify();

    EXPECT_EQ(notifier.calls, 1);
    EXPECT_TRUE(notifier.onMessageThread);
    EXPECT_FALSE(notifier.isPending());
}

TEST(RealtimeSafeNotifier, LastNotifierStopsTheDispatcherAndANewOneRestartsIt)
{
    zeltest::ScopedMessageLoop loop;
    ASSERT_FALSE(isDispatcherRunning()) << "another notifier is alive";

    auto first = std::make_unique<CountingNotifier>();
    auto second = std::make_unique<CountingNotifier>();
    EXPECT_TRUE(isDispatcherRunning());

    // One notifier is still alive after this, so the dispatcher must go on running.
    first.reset();
    EXPECT_TRUE(isDispatcherRunning());
    second.reset();
    EXPECT_FALSE(isDispatcherRunning());

    CountingNotifier third;
    EXPECT_TRUE(isDispatcherRunning());
    runOnWorker([&] { third.notify(); });
    EXPECT_TRUE(loop.runUntil([&] { return third.calls == 1; }));
}

TEST(RealtimeSafeNotifierConcurrency, RaisedFromAnotherThreadRunsOnceOnTheMessageThread)
{
    zeltest::ScopedMessageLoop loop;
    CountingNotifier notifier;
    // Starts at -1 so that a count the worker never wrote cannot pass for zero allocations.
    long allocations = -1;

    // The message loop does not run while the worker raises, so all three raises happen before
    // any pass can deliver; they must be folded into one call.
    runOnWorker(
        [&]
        {
            // Counts inside the worker, which leaves out what starting the thread allocates.
            zeltest::ScopedAllocationCounter counter;
            notifier.notify();
            notifier.notify();
            notifier.notify();
            allocations = counter.getCount();
        });

    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(notifier.isPending());
    EXPECT_TRUE(loop.runUntil([&] { return notifier.calls > 0; }));
    // Time for a second, unwanted call to show up.
    loop.runFor(100);

    EXPECT_EQ(notifier.calls, 1);
    EXPECT_TRUE(notifier.onMessageThread);
    EXPECT_FALSE(notifier.isPending());
}

TEST(RealtimeSafeNotifierConcurrency, EachRaisedNotifierIsDeliveredAndTheOthersAreNot)
{
    zeltest::ScopedMessageLoop loop;
    CountingNotifier raised[3], quiet[3];

    runOnWorker(
        [&]
        {
            for (auto& n : raised)
                n.notify();
        });

    EXPECT_TRUE(loop.runUntil(
        [&] { return raised[0].calls == 1 && raised[1].calls == 1 && raised[2].calls == 1; }));
    loop.runFor(60);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(raised[i].calls, 1);
        EXPECT_EQ(quiet[i].calls, 0);
    }
}

TEST(RealtimeSafeNotifierConcurrency, HandlersMayDestroyRaisedNotifiersDuringAPass)
{
    zeltest::ScopedMessageLoop loop;

    // Each handler destroys itself and the next raised notifier, wherever they lie in the
    // pass's order; a walk that touched a destroyed notifier would fail under the sanitizers.
    constexpr int count = 6;
    std::unique_ptr<kp::RealtimeSafeNotifier> notifiers[count];
    int calls = 0;

    for (auto& n : notifiers)
        n = std::make_unique<kp::RealtimeSafeNotifier>();

    for (int i = 0; i < count; i += 2)
    {
        // The notifiers form the pairs 0-1, 2-3 and 4-5. The handler's own notifier must go last:
        // resetting it destroys this lambda and its captured i.
        notifiers[i]->callback = [&, i]
        {
            ++calls;
            notifiers[i + 1].reset();
            notifiers[i].reset();
        };
        notifiers[i + 1]->callback = [&] { ++calls; };
    }

    runOnWorker(
        [&]
        {
            for (auto& n : notifiers)
                n->notify();
        });

    EXPECT_TRUE(loop.runUntil(
        [&]
        {
            return std::all_of(std::begin(notifiers), std::end(notifiers),
                               [](auto& n) { return n == nullptr; });
        }));
    // Each pair gives one call if its even notifier comes first, as that destroys the odd one, and
    // two calls otherwise. Three pairs therefore give 3 to 6 calls.
    EXPECT_GE(calls, count / 2);
    EXPECT_LE(calls, count);
}

TEST(RealtimeSafeNotifierConcurrency,
     DestroyingTheLastNotifierWhileAPassIsPostedNeitherStallsNorKills)
{
    zeltest::ScopedMessageLoop loop;
    ASSERT_FALSE(isDispatcherRunning()) << "another notifier is alive";

    auto notifier = std::make_unique<CountingNotifier>();
    runOnWorker([&] { notifier->notify(); });

    // Let the dispatcher see the raise and post its pass, which cannot run while this thread,
    // the message thread, is busy here.
    juce::Thread::sleep(10 * kp::DispatcherThread::pollIntervalMs);

    // The posted pass cannot run while the message thread is inside this destructor. A stop that
    // waited for the pass would last until its timeout, so the time taken must stay well below
    // that.
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    notifier.reset();
    const auto destructionMs = juce::Time::getMillisecondCounterHiRes() - startMs;

    EXPECT_LT(destructionMs, kp::DispatcherThread::stopTimeoutMs / 2.0);
    EXPECT_FALSE(isDispatcherRunning());

    // The stale pass runs on an empty set, and the dispatcher works again afterwards.
    loop.runFor(100);
    CountingNotifier next;
    runOnWorker([&] { next.notify(); });
    EXPECT_TRUE(loop.runUntil([&] { return next.calls == 1; }));
}
