#include "framework/core/threads/AsapUpdater.h"

#include "support/MessageLoop.h"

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
    std::thread::id lastThread;
};

/** An audio processor that only answers isNonRealtime(). */
struct OfflineProcessor : juce::AudioProcessor
{
    OfflineProcessor() { setNonRealtime(true); }

    const juce::String getName() const override { return "offline"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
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
