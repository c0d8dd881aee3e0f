/*
 * Checks how a host swaps engine setups while it processes blocks. A setup is first made pending
 * and then installed; the one it replaces moves to a spillover slot, where it runs on silence and
 * is mixed into the output until its tail ends, a time limit passes or a newer one needs the slot.
 * Retired setups are deleted on the message thread, through a queue if retired elsewhere. Each
 * test setup adds its own constant offset, so the sum in the output tells which setups ran, and a
 * shared log counts deletions.
 */
#include "PluginCoreTestDoubles.h"

#include "framework/core/processor/EngineHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using coretest::OffsetSetup;
using coretest::SetupLog;
using EngineHost = kp::PluginCore::EngineHost;

// A power of two, so its sums with the small whole offsets are exact in float and can be compared
// without a tolerance.
constexpr float inputValue = 0.25f;

class EngineHostTest : public ::testing::Test
{
protected:
    explicit EngineHostTest(int numSpilloverSlots = 4) : host(numSpilloverSlots) {}

    // Makes a setup pending and installs it on the calling thread. The host owns it, so the
    // returned pointer is valid only until the host deletes the setup. The default tail is far
    // longer than any test runs.
    OffsetSetup* install(float offset, float tailSeconds = 1.0e9f)
    {
        auto setup = std::make_unique<OffsetSetup>(offset, &log, tailSeconds);
        auto* raw = setup.get();
        host.setPendingSetup(std::move(setup), 1);
        host.installPendingSetup(nullptr);
        return raw;
    }

    /** One stereo block of constant input, processed in place; returns the left output. */
    float runBlock(int numSamples = 512, float sampleRate = 44100.0f)
    {
        // Reuses the storage if it is large enough. The input is filled in again for each block
        // because processing in place has overwritten it.
        buffer.setSize(2, numSamples, false, false, true);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), inputValue,
                                              numSamples);

        host.processBlock(buffer.getArrayOfReadPointers(), buffer.getArrayOfWritePointers(),
                          numSamples, coretest::stereoLayout(), sampleRate);
        return buffer.getSample(0, numSamples - 1);
    }

    /** Blocks of 441 samples (10 ms at 44100 Hz) until the condition holds. */
    int blocksUntil(const std::function<bool()>& condition, int maxBlocks = 20000)
    {
        // The count includes the block that made the condition true. The result -1 after
        // maxBlocks, 200 s of audio by default, fails the callers' lower bounds.
        for (int block = 1; block <= maxBlocks; ++block)
        {
            runBlock(441);

            if (condition())
                return block;
        }

        return -1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // Declared before host so that it is destroyed after it: the setups the host still owns then
    // hold a pointer to the log.
    SetupLog log;
    EngineHost host;
    juce::AudioBuffer<float> buffer;
};

TEST_F(EngineHostTest, OutputIsExactlyTheCurrentEngineWithoutSpillingSetups)
{
    install(1.0f);
    runBlock();

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ(buffer.getSample(channel, i), inputValue + 1.0f);
}

TEST_F(EngineHostTest, ReplacedSetupSpillsOnSilenceAndIsSummedWithTheNewOne)
{
    auto* first = install(1.0f);
    EXPECT_EQ(runBlock(), inputValue + 1.0f);

    auto* second = install(2.0f);
    EXPECT_EQ(host.getSetup(), second);
    EXPECT_TRUE(first->isSpilling());
    EXPECT_EQ(log.spilloverStarts, 1);

    // The spilling setup gets silence, so it contributes only its offset.
    EXPECT_EQ(runBlock(), inputValue + 2.0f + 1.0f);
    // 512 samples as the current setup and 512 more while spilling.
    EXPECT_EQ(first->getProcessedSamples(), 1024);
}

TEST_F(EngineHostTest, SpillingSetupRunsUntilItsTailEnds)
{
    install(1.0f, 0.25f);
    install(2.0f);

    const auto blocks = blocksUntil([this] { return log.deleted == 1; });

    // The check runs about every 0.1 s, so the tail ends between 0.25 s and 0.35 s.
    EXPECT_GE(blocks, 25);
    EXPECT_LE(blocks, 36);
    EXPECT_FALSE(host.getSpilloverSlot(0).isActive());
    EXPECT_EQ(runBlock(), inputValue + 2.0f);
}

TEST_F(EngineHostTest, SpillingSetupWhoseTailNeverEndsStopsAfterTenSeconds)
{
    install(1.0f);
    install(2.0f);

    const auto blocks = blocksUntil([this] { return log.deleted == 1; });

    // Ten seconds are 1000 blocks. The check period can add 10 more, and one is spare.
    EXPECT_GE(blocks, 1000);
    EXPECT_LE(blocks, 1011);
}

TEST_F(EngineHostTest, SpilloverCheckCountsDownFromATenthOfTheSampleRate)
{
    install(1.0f);

    runBlock(512, 48000.0f);
    // The first block makes a check and starts the count at 48000 / 10.
    EXPECT_EQ(host.getSamplesUntilSpilloverCheck(), 4800);

    for (int block = 0; block < 9; ++block)
        runBlock(512, 48000.0f);

    // 4800 - 4608 leaves 192 samples, fewer than the next block has. That block therefore triggers
    // the check, and the count starts again at the full 4800 without carrying over the difference.
    EXPECT_EQ(host.getSamplesUntilSpilloverCheck(), 4800 - 9 * 512);
    runBlock(512, 48000.0f);
    EXPECT_EQ(host.getSamplesUntilSpilloverCheck(), 4800);
}

TEST_F(EngineHostTest, SpillingSetupOfAnotherSampleRateIsRetiredBeforeItProcesses)
{
    auto* first = install(1.0f);
    install(2.0f);

    // Its offset would show in the output had it processed.
    EXPECT_EQ(runBlock(512, 48000.0f), inputValue + 2.0f);
    // Already deleted without any dispatching, because the test thread is the message thread here.
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(log.deletedOffMessageThread, 0);
}

TEST_F(EngineHostTest, FifthReplacementEvictsTheOldestSpillingSetup)
{
    install(1.0f);

    for (int i = 2; i <= 5; ++i)
        install((float)i);

    for (int slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(host.getSpilloverSlot(slot).isActive());

    EXPECT_EQ(log.deleted, 0);
    // Setups 1 to 4 fill the four slots and 5 is current. Installing 6 sends 5 to a slot, for
    // which setup 1 has to go.
    EXPECT_EQ(runBlock(), inputValue + 5.0f + 1.0f + 2.0f + 3.0f + 4.0f);

    install(6.0f);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(runBlock(), inputValue + 6.0f + 2.0f + 3.0f + 4.0f + 5.0f);
}

class EngineHostWithoutSpilloverTest : public EngineHostTest
{
protected:
    // With no slots a replaced setup has nowhere to spill and is retired at once.
    EngineHostWithoutSpilloverTest() : EngineHostTest(0) {}
};

TEST_F(EngineHostWithoutSpilloverTest, ReplacedSetupIsDeletedOnTheMessageThread)
{
    install(1.0f);
    install(2.0f);

    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(log.deletedOffMessageThread, 0);
    EXPECT_EQ(runBlock(), inputValue + 2.0f);
}

TEST_F(EngineHostTest, SidechainRequestReachesTheEngineOnce)
{
    auto* setup = install(1.0f);
    auto layout = coretest::stereoLayout();
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    setup->setBusesLayout(layout);
    setup->setMaximumSidechainChannels(2);
    setup->requestSidechainUpdate();

    runBlock();
    // The bus has one channel and the setup allows two; the engine gets the smaller number.
    EXPECT_EQ(setup->engine.sidechainChannels, 1);

    // A marker value that a second update would overwrite, so finding it unchanged proves the
    // request was used up.
    setup->engine.sidechainChannels = -1;
    runBlock();
    EXPECT_EQ(setup->engine.sidechainChannels, -1);
}

//==============================================================================
// The audio thread is a real second thread here; retired setups must reach the message
// thread, and a full retirement queue must keep them.
class EngineHostConcurrencyTest : public EngineHostTest
{
protected:
    explicit EngineHostConcurrencyTest(int numSpilloverSlots = 1)
        : EngineHostTest(numSpilloverSlots)
    {
    }

    // Returns after the thread has ended. The test thread waits in join and dispatches no messages
    // meanwhile, so the state can be inspected afterwards without locks.
    template <typename Function> void onAudioThread(Function&& function)
    {
        std::thread audio(std::forward<Function>(function));
        audio.join();
    }

    /** Installs count setups from the audio thread; the message thread does not run. */
    void installOnAudioThread(int count)
    {
        onAudioThread(
            [this, count]
            {
                for (int i = 0; i < count; ++i)
                    install(10.0f + (float)i, 0.0f);
            });
    }
};

TEST_F(EngineHostConcurrencyTest, RetiredSetupsAreDeletedOnTheMessageThread)
{
    install(1.0f);
    installOnAudioThread(3);
    // With one slot, four setups leave the last as current and the third spilling. The first two
    // are retired but wait for the message thread.
    EXPECT_EQ(log.deleted, 0);

    EXPECT_TRUE(coretest::dispatchUntil([this] { return log.deleted == 2; }));
    EXPECT_EQ(log.deletedOffMessageThread, 0);
}

TEST_F(EngineHostConcurrencyTest, FullRetirementQueueKeepsSetupsUntilThereIsRoom)
{
    install(1.0f);
    // Each install after the first two retires one setup: 63 fill the queue.
    installOnAudioThread(EngineHost::garbageCapacity);
    auto* spilling = host.getSpilloverSlot(0).getSetup();
    auto* current = host.getSetup();

    auto pending = std::make_unique<OffsetSetup>(99.0f, &log);
    auto* waiting = pending.get();
    host.setPendingSetup(std::move(pending), 1);

    onAudioThread(
        [this]
        {
            host.installPendingSetup(nullptr);
            runBlock(); // the spilling setup's tail has ended, but it cannot be retired yet
        });

    // With the queue full, the swap is put off as a whole: the new setup stays pending, and both
    // the current and the spilling one keep their places.
    EXPECT_TRUE(host.hasPendingSetup());
    EXPECT_EQ(host.getSetup(), current);
    EXPECT_TRUE(host.getSpilloverSlot(0).isActive());
    EXPECT_EQ(host.getSpilloverSlot(0).getSetup(), spilling);
    EXPECT_EQ(log.deleted, 0);

    host.collectGarbage();
    // garbageCapacity + 1 setups were installed and two of them are still in use.
    EXPECT_EQ(log.deleted, EngineHost::garbageCapacity - 1);

    onAudioThread(
        [this]
        {
            host.installPendingSetup(nullptr);
            runBlock();
        });

    // The waiting setup takes over, the former current one moves to the slot, and the spilling one
    // it pushes out is the last deletion awaited below.
    EXPECT_EQ(host.getSetup(), waiting);
    EXPECT_TRUE(
        coretest::dispatchUntil([this] { return log.deleted == EngineHost::garbageCapacity; }));
    EXPECT_EQ(log.deletedOffMessageThread, 0);
}
} // namespace
