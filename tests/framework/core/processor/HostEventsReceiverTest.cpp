/*
 * Checks how MIDI and state from the host reach a delegate on the message thread. Each post takes
 * slots from a fixed supply: on the message thread the event is handled before the call returns,
 * from other threads it waits until messages are dispatched. Handling frees the slots, and a post
 * that finds them all busy returns false. The delegate records what arrives, in order, and counts
 * calls made on the wrong thread.
 */
#include "PluginCoreTestDoubles.h"

#include "framework/core/processor/HostEventsReceiver.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Receiver = kp::HostEventsReceiver;

// Keeps note numbers and states in order of arrival. Calls off the message thread are counted
// instead of asserted, so a test can check them once everything has arrived.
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

    // Joins before returning, so the message thread is blocked and cannot dispatch while the
    // function posts. What was posted is still waiting afterwards.
    template <typename Function> void onHostThread(Function&& function)
    {
        std::thread host(std::forward<Function>(function));
        host.join();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    RecordingDelegate delegate;
    // Declared after delegate and so destroyed before it, as it keeps a pointer to it.
    Receiver receiver;
};

TEST_F(HostEventsReceiverTest, MidiPostedOnTheMessageThreadIsHandledBeforeReturning)
{
    auto midi = blockWithNote(60);
    EXPECT_TRUE(receiver.postMidi(midi));
    // An accepted block is emptied for the caller.
    EXPECT_TRUE(midi.isEmpty());
    EXPECT_EQ(delegate.notes, juce::Array<int>({60}));
}

TEST_F(HostEventsReceiverTest, MoreMidiThanASlotHoldsTakesSeveralSlotsAndKeepsTheHostsStorage)
{
    juce::MidiBuffer blockMidi;
    // Reserves room ahead, so that adding the events does not move the storage whose address is
    // noted next.
    blockMidi.ensureSize(4096);
    const auto* storage = blockMidi.data.begin();
    juce::Array<int> sent;

    // 300 note-ons take 2700 bytes, more than five slots hold.
    for (int i = 0; i < 300; ++i)
    {
        blockMidi.addEvent(juce::MidiMessage::noteOn(1, i % 128, 0.5f), i);
        sent.add(i % 128);
    }

    // A system-exclusive message larger than any slot is dropped, not cut.
    std::vector<juce::uint8> sysex(Receiver::midiSlotCapacityBytes, 0x11);
    blockMidi.addEvent(juce::MidiMessage::createSysExMessage(sysex.data(), (int)sysex.size()), 300);

    // Succeeds although the oversized message is dropped.
    ASSERT_TRUE(receiver.postMidi(blockMidi));

    EXPECT_TRUE(blockMidi.isEmpty());
    // The same address shows that the events were copied out and the host's buffer was not
    // exchanged for another.
    EXPECT_EQ(blockMidi.data.begin(), storage);
    EXPECT_EQ(delegate.notes, sent);
}

TEST_F(HostEventsReceiverTest, StateOfSizeZeroIsIgnoredAndOtherStatesLoadBeforeReturning)
{
    const char bytes[] = "state";
    EXPECT_FALSE(receiver.postState(bytes, 0));
    EXPECT_FALSE(receiver.postState(bytes, -1));
    EXPECT_TRUE(delegate.states.isEmpty());

    // Five bytes, without the terminating null.
    EXPECT_TRUE(receiver.postState(bytes, 5));
    ASSERT_EQ(delegate.states.size(), 1);
    EXPECT_EQ(delegate.states[0], juce::MemoryBlock(bytes, 5));
}

TEST_F(HostEventsReceiverTest, WithoutDelegateEventsAreDroppedAndTheirSlotsFreed)
{
    receiver.setDelegate(nullptr, nullptr);

    // One post more than there are slots: it could not succeed if events without a delegate kept
    // theirs.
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

    // The host thread has finished, but nothing may arrive before the message thread dispatches.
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
                // The modulo keeps the note number within MIDI's range of 0 to 127, however many
                // slots there are.
                auto midi = blockWithNote(i % 128);
                ASSERT_TRUE(receiver.postMidi(midi));
            }

            auto dropped = blockWithNote(1);
            EXPECT_FALSE(receiver.postMidi(dropped));
            // A refused block keeps its event, unlike an accepted one, which is emptied.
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
    // One more than the slots, so the refused block was not delivered late.
    EXPECT_EQ(delegate.notes.size(), Receiver::numMidiSlots + 1);
}

TEST_F(HostEventsReceiverConcurrencyTest, StateSlotsAreReusedAfterDispatch)
{
    onHostThread(
        [this]
        {
            for (int i = 0; i < Receiver::numStateSlots; ++i)
                EXPECT_TRUE(receiver.postState(&i, (int)sizeof(i)));

            // All slots are still taken, as the message thread has not run.
            EXPECT_FALSE(receiver.postState("full", 4));
        });

    EXPECT_TRUE(coretest::dispatchUntil(
        [this] { return delegate.states.size() == Receiver::numStateSlots; }));
    EXPECT_EQ(delegate.offMessageThread, 0);

    onHostThread([this] { EXPECT_TRUE(receiver.postState("next", 4)); });
    // The total counts the first batch and this state, but not the refused one.
    EXPECT_TRUE(coretest::dispatchUntil(
        [this] { return delegate.states.size() == Receiver::numStateSlots + 1; }));
    EXPECT_EQ(delegate.states.getLast(), juce::MemoryBlock("next", 4));
}
} // namespace
