#include "PluginCoreTestDoubles.h"

#include "framework/core/processor/HostEventsReceiver.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Receiver = kp::HostEventsReceiver;

class RecordingDelegate : public Receiver::Delegate
{
public:
    void handleHostMidiMessage(const juce::MidiMessage& message) override
    {
        offMessageThread += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
        notes.add(message.getNoteNumber());
    }

    void handleHostSetStateInformation(const juce::MemoryBlock& state) override
    {
        offMessageThread += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
        states.add(state);
    }

    juce::Array<int> notes;
    juce::Array<juce::MemoryBlock> states;
    int offMessageThread = 0;
};

juce::MidiBuffer blockWithNote(int noteNumber)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, noteNumber, 0.5f), 0);
    return midi;
}

class HostEventsReceiverTest : public ::testing::Test
{
protected:
    HostEventsReceiverTest() { receiver.setDelegate(&delegate, nullptr); }

    template <typename Function> void onHostThread(Function&& function)
    {
        std::thread host(std::forward<Function>(function));
        host.join();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    RecordingDelegate delegate;
    Receiver receiver;
};

TEST_F(HostEventsReceiverTest, MidiPostedOnTheMessageThreadIsHandledBeforeReturning)
{
    auto midi = blockWithNote(60);
    EXPECT_TRUE(receiver.postMidi(midi));
    EXPECT_TRUE(midi.isEmpty());
    EXPECT_EQ(delegate.notes, juce::Array<int>({60}));
}

TEST_F(HostEventsReceiverTest, SwappedBlockBufferKeepsPreallocatedRoom)
{
    juce::MidiBuffer blockMidi; // a host buffer with no room of its own
    blockMidi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
    blockMidi.data.minimiseStorageOverheads();

    ASSERT_TRUE(receiver.postMidi(blockMidi));
    const auto* storage = blockMidi.data.begin();
    ASSERT_NE(storage, nullptr);

    // 50 note-ons take 450 bytes: they fit into the room the slot brought.
    for (int i = 0; i < 50; ++i)
        blockMidi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), i);

    EXPECT_EQ(blockMidi.data.begin(), storage);
}

TEST_F(HostEventsReceiverTest, StateOfSizeZeroIsIgnoredAndOtherStatesLoadBeforeReturning)
{
    const char bytes[] = "state";
    EXPECT_FALSE(receiver.postState(bytes, 0));
    EXPECT_FALSE(receiver.postState(bytes, -1));
    EXPECT_TRUE(delegate.states.isEmpty());

    EXPECT_TRUE(receiver.postState(bytes, 5));
    ASSERT_EQ(delegate.states.size(), 1);
    EXPECT_EQ(delegate.states[0], juce::MemoryBlock(bytes, 5));
}

TEST_F(HostEventsReceiverTest, WithoutDelegateEventsAreDroppedAndTheirSlotsFreed)
{
    receiver.setDelegate(nullptr, nullptr);

    for (int i = 0; i < Receiver::numStateSlots + 1; ++i)
        EXPECT_TRUE(receiver.postState("x", 1));

    EXPECT_TRUE(delegate.states.isEmpty());
}

// Events posted from other threads wait for the message thread.
class HostEventsReceiverConcurrencyTest : public HostEventsReceiverTest
{
};

TEST_F(HostEventsReceiverConcurrencyTest, TwoBlocksBeforeTheMessageThreadRunsArriveInOrder)
{
    onHostThread(
        [this]
        {
            auto first = blockWithNote(60);
            auto second = blockWithNote(61);
            second.addEvent(juce::MidiMessage::noteOn(1, 62, 0.5f), 10);
            EXPECT_TRUE(receiver.postMidi(first));
            EXPECT_TRUE(receiver.postMidi(second));
        });

    EXPECT_TRUE(delegate.notes.isEmpty());
    EXPECT_TRUE(coretest::dispatchUntil([this] { return delegate.notes.size() == 3; }));
    EXPECT_EQ(delegate.notes, juce::Array<int>({60, 61, 62}));
    EXPECT_EQ(delegate.offMessageThread, 0);
}

TEST_F(HostEventsReceiverConcurrencyTest, WithEveryMidiSlotBusyOnlyThatBlockIsDropped)
{
    onHostThread(
        [this]
        {
            for (int i = 0; i < Receiver::numMidiSlots; ++i)
            {
                auto midi = blockWithNote(i % 128);
                ASSERT_TRUE(receiver.postMidi(midi));
            }

            auto dropped = blockWithNote(1);
            EXPECT_FALSE(receiver.postMidi(dropped));
            EXPECT_EQ(dropped.getNumEvents(), 1);
        });

    EXPECT_TRUE(coretest::dispatchUntil(
        [this] { return delegate.notes.size() == Receiver::numMidiSlots; }));

    onHostThread(
        [this]
        {
            auto next = blockWithNote(100);
            EXPECT_TRUE(receiver.postMidi(next));
        });

    EXPECT_TRUE(coretest::dispatchUntil([this] { return delegate.notes.getLast() == 100; }));
    EXPECT_EQ(delegate.notes.size(), Receiver::numMidiSlots + 1);
}

TEST_F(HostEventsReceiverConcurrencyTest, StateSlotsAreReusedAfterDispatch)
{
    onHostThread(
        [this]
        {
            for (int i = 0; i < Receiver::numStateSlots; ++i)
                EXPECT_TRUE(receiver.postState(&i, (int)sizeof(i)));

            EXPECT_FALSE(receiver.postState("full", 4));
        });

    EXPECT_TRUE(coretest::dispatchUntil(
        [this] { return delegate.states.size() == Receiver::numStateSlots; }));
    EXPECT_EQ(delegate.offMessageThread, 0);

    onHostThread([this] { EXPECT_TRUE(receiver.postState("next", 4)); });
    EXPECT_TRUE(coretest::dispatchUntil(
        [this] { return delegate.states.size() == Receiver::numStateSlots + 1; }));
    EXPECT_EQ(delegate.states.getLast(), juce::MemoryBlock("next", 4));
}
} // namespace
