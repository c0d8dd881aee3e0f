/*
 * Checks when and on which thread updateAsap() runs update(). It runs at once on the caller if
 * there is no message manager, if the caller is the message thread, or if the processor renders
 * offline; otherwise it runs later on the message thread. A counting subclass records the calls,
 * and a helper makes the call from a worker thread.
 */
#include "framework/core/threads/AsapUpdater.h"

#include "support/MessageLoop.h"
#include "support/PlainAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct CountingUpdater : kp::AsapUpdater
{
    void update() override
    {
        ++calls;
        lastThread = std::this_thread::get_id();
    }

    std::atomic<int> calls{0};
    // Not atomic, so read it only after joining the worker or on the thread that wrote it.
    std::thread::id lastThread;
};

/** An audio processor that only answers isNonRealtime(). */
struct OfflineProcessor : zeltest::PlainAudioProcessor
{
    OfflineProcessor() { setNonRealtime(true); }
};

std::thread::id updateAsapOnWorker(kp::AsapUpdater& updater)
{
    std::thread::id workerId;
    std::thread worker(
        [&]
        {
            workerId = std::this_thread::get_id();
            updater.updateAsap();
        });
    // Joining makes workerId readable here, and keeps the calling thread from running its message
    // loop in the meantime.
    worker.join();
    return workerId;
}
} // namespace

TEST(AsapUpdater, WithoutMessageManagerUpdatesAtOnce)
{
    CountingUpdater updater;
    const auto workerId = updateAsapOnWorker(updater);

    EXPECT_EQ(updater.calls, 1);
    EXPECT_EQ(updater.lastThread, workerId);
}

TEST(AsapUpdater, OnTheMessageThreadUpdatesAtOnceAndCancelsAPostedUpdate)
{
    zeltest::ScopedMessageLoop loop;
    CountingUpdater updater;
    updater.triggerAsyncUpdate();

    updater.updateAsap();
    EXPECT_EQ(updater.calls, 1);

    // Gives the update posted above time to arrive; a count still at 1 shows that it was
    // cancelled.
    loop.runFor(50);
    EXPECT_EQ(updater.calls, 1);
}

TEST(AsapUpdaterConcurrency, FromAnotherThreadUpdatesLaterOnTheMessageThread)
{
    zeltest::ScopedMessageLoop loop;
    CountingUpdater updater;

    updateAsapOnWorker(updater);
    EXPECT_EQ(updater.calls, 0);

    EXPECT_TRUE(loop.runUntil([&] { return updater.calls == 1; }));
    EXPECT_EQ(updater.lastThread, std::this_thread::get_id());
}

TEST(AsapUpdaterConcurrency, DuringAnOfflineRenderUpdatesAtOnceOnTheRenderingThread)
{
    zeltest::ScopedMessageLoop loop;
    OfflineProcessor processor;
    CountingUpdater updater;
    updater.setProcessor(&processor);

    const auto workerId = updateAsapOnWorker(updater);

    EXPECT_EQ(updater.calls, 1);
    EXPECT_EQ(updater.lastThread, workerId);
}
