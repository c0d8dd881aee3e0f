/*
 * Checks how a job passes from a thread that calls perform to the audio thread. perform waits for
 * serviceFromAudioThread to run the job for the same processor, and runs it itself once the
 * time-out has passed. The job counts its runs and notes its thread, which shows who did the work.
 */
#include "PluginCoreTestDoubles.h"

#include "framework/core/processor/AudioThreadHandOver.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class AudioThreadHandOverTest : public ::testing::Test
{
protected:
    AudioThreadHandOverTest()
    {
        handOver.setJob(
            [this]
            {
                ++jobRuns;
                jobThread = std::this_thread::get_id();
            });
    }

    juce::ScopedJuceInitialiser_GUI juce;
    coretest::TestCore core;
    kp::AudioThreadHandOver handOver;
    // Atomic because one thread polls it while another runs the job. jobThread is not, so tests
    // read it on the thread that ran the job or after joining that thread.
    std::atomic<int> jobRuns{0};
    std::thread::id jobThread;
};

TEST_F(AudioThreadHandOverTest, WithoutAudioTheJobRunsOnTheCallerAfterTheTimeOutThenAtOnce)
{
    const auto start = juce::Time::getMillisecondCounter();
    handOver.perform(core);
    const auto firstMs = juce::Time::getMillisecondCounter() - start;

    EXPECT_GE(firstMs, kp::AudioThreadHandOver::defaultTimeoutMs);
    EXPECT_EQ(jobRuns, 1);
    EXPECT_EQ(jobThread, std::this_thread::get_id());
    EXPECT_FALSE(handOver.isAudioRunning());

    // Until a block marks the audio thread as running again, performs do not wait.
    const auto secondStart = juce::Time::getMillisecondCounter();
    handOver.perform(core);
    EXPECT_LT(juce::Time::getMillisecondCounter() - secondStart,
              kp::AudioThreadHandOver::defaultTimeoutMs);
    EXPECT_EQ(jobRuns, 2);
}

TEST_F(AudioThreadHandOverTest, ServicingWithoutAPendingJobOrForAnotherProcessorDoesNothing)
{
    coretest::TestCore otherCore;
    handOver.serviceFromAudioThread(core, true);
    EXPECT_EQ(jobRuns, 0);

    // The roles are swapped here: the new thread asks for the job and the test thread plays the
    // audio thread.
    std::thread message([&] { handOver.perform(core); });

    // Services repeatedly, as perform may not have posted its job yet when the loop starts.
    while (jobRuns == 0)
    {
        handOver.serviceFromAudioThread(otherCore, true);
        EXPECT_EQ(jobRuns, 0);
        const juce::ScopedLock callbackLock(core.getCallbackLock());
        handOver.serviceFromAudioThread(core, true);
    }

    message.join();
    // The finished job must not run a second time.
    handOver.serviceFromAudioThread(core, true);
    EXPECT_EQ(jobRuns, 1);
}

// perform on the message thread while a real audio thread delivers blocks.
class AudioThreadHandOverConcurrencyTest : public AudioThreadHandOverTest
{
};

TEST_F(AudioThreadHandOverConcurrencyTest, JobRunsOnceOnTheAudioThreadAtTheNextBlock)
{
    std::atomic<bool> stop{false};
    std::thread::id audioThreadId;

    std::thread audio(
        [&]
        {
            audioThreadId = std::this_thread::get_id();

            while (!stop)
            {
                {
                    // The inner block releases the lock before the sleep, leaving it free between
                    // blocks.
                    const juce::ScopedLock callbackLock(core.getCallbackLock());
                    handOver.serviceFromAudioThread(core, true);
                }

                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    for (int i = 1; i <= 5; ++i)
    {
        handOver.perform(core);
        // Holds right after perform returns, so perform must have waited for the job.
        EXPECT_EQ(jobRuns, i);
    }

    stop = true;
    audio.join();
    EXPECT_EQ(jobThread, audioThreadId);
    EXPECT_TRUE(handOver.isAudioRunning());
}
} // namespace
