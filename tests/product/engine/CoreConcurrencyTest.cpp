/*
 * Runs the core's audio callback on a second thread against sixty rounds of state loads and
 * parameter changes on the test's own thread. The threads meet at the callback lock and at four
 * atomics: stop goes to the audio thread, while a block counter and two results come back. Each
 * round waits for the counter to advance, which spreads the changes over the processed blocks. The
 * results are read after the join.
 */
#include "ProductTestSupport.h"

#include "framework/core/setup/PluginSetup.h"
#include "product/engine/Setup.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using producttest::getState;

class CoreConcurrencyTest : public producttest::ProductTest
{
};

// The product's own road: an audio thread runs the echo inside the callback lock, as the player
// does, while the message thread loads states in place, turns knobs, switches the power and
// reads the meters. The audio thread must neither touch the heap nor produce anything but
// finite samples; ThreadSanitizer checks what the two threads share.
TEST_F(CoreConcurrencyTest, TheEchoPlaysOnWhileTheMessageThreadLoadsStatesAndTurnsKnobs)
{
    constexpr int blockSize = 256;
    constexpr int numRounds = 60;
    ASSERT_TRUE(start());
    auto core = createCore();
    ASSERT_NE(core, nullptr);
    core->setPlayConfigDetails(2, 2, 44100.0, blockSize);
    // The core is prepared before the audio thread exists, since processBlock relies on the sample
    // rate and block size given here.
    core->prepareToPlay(44100.0, blockSize);

    const kp::ParameterAddress time("time_unsynced"), power("power"), selector("selector_top"),
        swell("swell_top"), wow("wow");
    // Taken before the three changes below, while repeating is taken after them. Each state is
    // later loaded with the mode it was saved in.
    const auto defaults = getState(*core, kp::PluginCore::presetStateMode);
    core->setParameterNormalisedValue(time, 0.1f, false, nullptr);
    core->setParameterNormalisedValue(selector, 1.0f, false, nullptr);
    core->setParameterNormalisedValue(swell, 0.9f, false, nullptr);
    const auto repeating = getState(*core, kp::PluginCore::hostStateMode);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // Starts at -1, so the final comparison with 0 fails if the audio thread never stores its
    // count.
    std::atomic<long> heapOperations{-1};
    std::atomic<bool> allFinite{true};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random(1109);
            bool finite = true;
            // Created after the buffers, so their own allocations are not counted.
            const zeltest::ScopedAllocationCounter heap;

            while (!stop)
            {
                {
                    // Held for one block and released before the yield, which gives the message
                    // thread its chance to take the lock.
                    const juce::ScopedLock callbackLock(core->getCallbackLock());

                    // Refilled for every block because processBlock overwrites the buffer with its
                    // output. The samples lie between -0.25 and 0.25.
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample(c, i, 0.5f * (random.nextFloat() - 0.5f));

                    core->processBlock(buffer, midi);

                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            finite = finite && std::isfinite(buffer.getSample(c, i));
                }

                ++blocks;
                std::this_thread::yield();
            }

            heapOperations = heap.getCount();
            allFinite = finite;
        });

    auto* setup = dynamic_cast<::Setup*>(core->getSetup());
    ASSERT_NE(setup, nullptr);
    float meterSum = 0.0f;

    for (int round = 0; round < numRounds; ++round)
    {
        const auto& state = round % 2 == 0 ? repeating : defaults;
        const auto mode =
            round % 2 == 0 ? kp::PluginCore::hostStateMode : kp::PluginCore::presetStateMode;
        EXPECT_TRUE(core->setState(state.getData(), (int)state.getSize(), mode).wasOk());

        core->setParameterNormalisedValue(time, (float)round / numRounds, true, nullptr);
        core->setParameterNormalisedValue(wow, (float)(round % 7) / 6.0f, true, nullptr);
        // Power is off in every third round, starting with the first. The states alternate every
        // second round, so six rounds cover each state with power on and off.
        core->setParameterBoolValue(power, round % 3 != 0, true, nullptr);
        // A NaN or infinity from any reading stays in the sum, so one check at the end is enough.
        meterSum += setup->getMeterLevel(true) + setup->getMeterLevel(false);

        const auto blocksBefore = blocks.load();
        // Waits for at least three more blocks, or until the limit of 5000 runs out. Sixty rounds
        // of three give 180 blocks, above the 120 demanded at the end.
        messageLoop.runUntil([&] { return blocks.load() > blocksBefore + 2; }, 5000);
    }

    stop = true;
    audio.join();

    EXPECT_GT(blocks, 2 * numRounds);
    EXPECT_EQ(heapOperations, 0);
    EXPECT_TRUE(allFinite);
    EXPECT_TRUE(std::isfinite(meterSum));
}
} // namespace
