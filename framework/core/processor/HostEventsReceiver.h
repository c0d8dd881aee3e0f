#pragma once

#include "framework/core/threads/AsapUpdater.h"
#include "framework/core/threads/RealtimeSafeNotifier.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace kp
{
/** Carries MIDI and host state from the audio or host thread to the message thread.

    Threading: postMidi() is called on the audio thread; it claims preallocated slots with
    atomic flags, copies the block's MIDI into them and appends them to a fixed queue under a
    short lock; it neither allocates nor makes a system call (the message thread is woken
    through a RealtimeSafeNotifier). postState() may be called on any host thread; it copies
    the data and wakes the message thread as soon as possible. handleEvents() runs on the
    message thread (or on the rendering thread during an offline render), hands each event to
    the delegate without the lock, in posting order, and frees its slot afterwards. */
class HostEventsReceiver : public AsapUpdater
{
public:
    static constexpr int numMidiSlots = 2048;
    static constexpr int numStateSlots = 16;
    static constexpr int queueCapacity = numMidiSlots + numStateSlots;

    /** Room preallocated in every MIDI slot; a block holding more MIDI takes several slots. */
    static constexpr int midiSlotCapacityBytes = 512;

    /** The room an event of numBytes takes in a juce::MidiBuffer: its sample position, its
        size and its bytes. */
    static constexpr int storedMidiEventBytes(int numBytes) noexcept
    {
        return (int)(sizeof(juce::int32) + sizeof(juce::uint16)) + numBytes;
    }

    /** What receives the events on the message thread. */
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void handleHostMidiMessage(const juce::MidiMessage& message) = 0;
        virtual void handleHostSetStateInformation(const juce::MemoryBlock& state) = 0;
    };

    /** One preallocated event slot, owned by its claimer from claim to dispatch. */
    class HostEvent
    {
    public:
        virtual ~HostEvent() = default;

        /** Called as the event is posted, on the posting thread. */
        virtual void queued(Delegate*) {}

        /** Message thread: hands the event's content to the delegate. */
        virtual void dispatch(Delegate& delegate) = 0;

        /** Any thread: true when this call took the slot. */
        bool claim() noexcept { return !claimed.exchange(true); }

        /** Frees the slot for the next claim. */
        void release() noexcept { claimed.store(false); }

    private:
        std::atomic<bool> claimed{false};
    };

    /** The MIDI of one audio block. */
    class HostMidiMessages : public HostEvent
    {
    public:
        HostMidiMessages() { messages.ensureSize((size_t)midiSlotCapacityBytes); }
        void dispatch(Delegate& delegate) override;

        juce::MidiBuffer messages;
    };

    /** One state blob given by the host. */
    class HostSetStateInformation : public HostEvent
    {
    public:
        void dispatch(Delegate& delegate) override { delegate.handleHostSetStateInformation(data); }

        juce::MemoryBlock data;
    };

    HostEventsReceiver();
    ~HostEventsReceiver() override;

    /** Message thread, before any event is posted: the receiver of the events (not owned) and
        the processor whose offline rendering makes handling synchronous. */
    void setDelegate(Delegate* newDelegate, juce::AudioProcessor* processor);

    /** Audio thread: copies the block's MIDI into free slots, as many as it needs, queues them
        and empties blockMidi, whose storage stays its own. An event too large for a slot, and
        what finds every slot busy, are dropped. Returns false, leaving blockMidi untouched,
        when nothing was queued. */
    bool postMidi(juce::MidiBuffer& blockMidi) noexcept;

    /** Any thread: queues a copy of the state. Returns false when size is 0 or less or when
        every state slot is busy (the state is dropped). On the message thread the state is
        handled before this returns. */
    bool postState(const void* data, int sizeInBytes);

    /** Message thread (or the offline rendering thread): dispatches every queued event. */
    void handleEvents();

    void update() override { handleEvents(); }

private:
    template <typename EventType, size_t count>
    static EventType* claimSlot(std::array<EventType, count>& slots, int& lastClaimed) noexcept;

    void append(HostEvent* event) noexcept;
    /** Queues a filled MIDI slot and wakes the message thread. */
    void post(HostMidiMessages* slot) noexcept;

    Delegate* delegate = nullptr;
    juce::AudioProcessor* offlineTestProcessor = nullptr;

    juce::CriticalSection lock;
    std::array<HostEvent*, (size_t)queueCapacity> queue{};
    int queueStart = 0;
    int queueSize = 0;

    std::unique_ptr<std::array<HostMidiMessages, (size_t)numMidiSlots>> midiSlots;
    int lastMidiSlot = -1;
    std::unique_ptr<std::array<HostSetStateInformation, (size_t)numStateSlots>> stateSlots;
    int lastStateSlot = -1;

    RealtimeSafeNotifier midiArrived;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HostEventsReceiver)
};
} // namespace kp
