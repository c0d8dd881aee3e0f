#include "PluginCoreTestDoubles.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using coretest::TestCore;

/** Tempo that the message thread may change while the audio thread reads it. */
class ChangingTempoPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm(bpm.load());
        return position;
    }

    std::atomic<double> bpm{120.0};
};

// A real audio thread runs processBlock inside the callback lock, as the player does, while
// the message thread hands setups over, automates parameters and sends MIDI. The audio thread
// must not allocate or free, and everything it starts must finish on the message thread.
TEST(PluginCoreConcurrencyTest, AudioThreadAllocatesNothingWhileTheMessageThreadWorks)
{
    constexpr int blockSize = 256;
    constexpr int numHandOvers = 12;
    constexpr int notesPerBlock = 100; // 900 bytes in a MidiBuffer

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TestCore core(TestCore::Settings().withEngineLatencyReporting(true));
    auto* hostAutomated = new coretest::RecordingAutomation(core, "time");
    auto* userAutomated = new coretest::RecordingAutomation(core, "feedback");
    core.addAutomation(hostAutomated);
    core.addAutomation(userAutomated);

    ChangingTempoPlayHead playHead;
    core.setPlayHead(&playHead);
    core.setPlayConfigDetails(2, 2, 44100.0, blockSize);
    core.prepareToPlay(44100.0, blockSize);

    coretest::SetupLog log;
    std::atomic<bool> stop{false};
    std::atomic<int> noteToSend{-1};
    std::atomic<int> blocks{0};
    std::atomic<long> audioAllocations{-1};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize(2048);
            const zeltest::ScopedAllocationCounter allocations;

            while (!stop)
            {
                {
                    const juce::ScopedLock callbackLock(core.getCallbackLock());
                    buffer.clear();

                    // More MIDI than one event slot holds.
                    const auto note = noteToSend.exchange(-1);
                    for (int i = 0; note >= 0 && i < notesPerBlock; ++i)
                        midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), i);

                    core.processBlock(buffer, midi);
                    midi.clear();
                }

                hostAutomated->setValue((float)(blocks % 100) / 100.0f);
                ++blocks;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }

            audioAllocations = allocations.getCount();
        });

    for (int i = 0; i < numHandOvers; ++i)
    {
        auto setup = std::make_unique<coretest::OffsetSetup>(2.0f + (float)i, &log, 0.05f);
        setup->setBusesLayout(core.getBusesLayout());
        setup->setSampleRate(44100.0f);
        setup->engine.latency = [i](int) { return 100 + i % 2; };
        core.handOverSetup(std::move(setup), 0);

        noteToSend = 60 + i;
        userAutomated->setValue((float)i / (float)numHandOvers);
        playHead.bpm = 90.0 + i;
        coretest::dispatchUntil([&] { return noteToSend.load() < 0; });
        coretest::dispatchUntil([] { return false; }, 30);
    }

    // Let the last replaced setups finish spilling and reach the message thread.
    EXPECT_TRUE(coretest::dispatchUntil([&] { return log.deleted == numHandOvers - 1; }, 5000));
    stop = true;
    audio.join();
    core.setPlayHead(nullptr);

    EXPECT_EQ(audioAllocations, 0);
    EXPECT_GT(blocks, numHandOvers);
    EXPECT_EQ(core.installHooks, 2 * numHandOvers);

    EXPECT_TRUE(coretest::dispatchUntil([&] { return core.midiReceived.size() == numHandOvers * notesPerBlock; }));
    EXPECT_EQ(core.midiOffMessageThread, 0);

    EXPECT_TRUE(coretest::dispatchUntil([&] { return hostAutomated->applications > 0; }));
    EXPECT_EQ(hostAutomated->applicationsOffMessageThread, 0);
    EXPECT_EQ(userAutomated->applicationsOffMessageThread, 0);
    EXPECT_EQ(log.deletedOffMessageThread, 0);
    EXPECT_EQ(core.getHostBpm(), 90.0f + (float)(numHandOvers - 1));
}
} // namespace
