/*
 * Queues incoming MIDI and state blobs in preallocated slots and replays them to a delegate in the
 * order they were posted. A slot is claimed, filled, appended to a ring of pointers, dispatched
 * and then released, and its content belongs to one side at a time. MIDI and state share the ring,
 * which keeps their relative order.
 */
#include "framework/core/processor/HostEventsReceiver.h"

namespace kp
{
void HostEventsReceiver::HostMidiMessages::dispatch(Delegate& delegate)
{
    for (const auto metadata : messages)
        delegate.handleHostMidiMessage(metadata.getMessage());
}

HostEventsReceiver::HostEventsReceiver()
    : midiSlots(std::make_unique<std::array<HostMidiMessages, (size_t)numMidiSlots>>()),
      stateSlots(std::make_unique<std::array<HostSetStateInformation, (size_t)numStateSlots>>())
{
    midiArrived.callback = [this] { handleEvents(); };
}

HostEventsReceiver::~HostEventsReceiver()
{
    // A wake-up still pending would reach update() after this object is gone.
    cancelPendingUpdate();
}

void HostEventsReceiver::setDelegate(Delegate* newDelegate, juce::AudioProcessor* processor)
{
    delegate = newDelegate;
    offlineTestProcessor = processor;
    setProcessor(processor);
}

template <typename EventType, size_t count>
EventType* HostEventsReceiver::claimSlot(std::array<EventType, count>& slots,
                                         int& lastClaimed) noexcept
{
    // The limit turns the initial -1 into 0. The search makes one full round from the last claimed
    // slot: with 16 slots and 15 claimed last it tries 15, 0, 1 and so on up to 14.
    const auto start = juce::jlimit(0, (int)count - 1, lastClaimed);
    auto i = start;

    do
    {
        if (slots[(size_t)i].claim())
        {
            lastClaimed = i;
            return &slots[(size_t)i];
        }

        i = (i + 1) % (int)count;
    } while (i != start);

    return nullptr;
}

bool HostEventsReceiver::postMidi(juce::MidiBuffer& blockMidi) noexcept
{
    // The events are copied into as many preallocated slots as they need, so that neither the
    // slots nor the host's buffer change their storage and nothing allocates.
    HostMidiMessages* slot = nullptr;
    int numPosted = 0;

    for (const auto metadata : blockMidi)
    {
        // A three-byte message takes 4 + 2 + 3 = 9 bytes, so 56 of them (504 bytes) fit one slot
        // and the 57th opens another. A single event of more than 506 bytes never fits.
        const auto bytes = storedMidiEventBytes(metadata.numBytes);

        if (bytes > midiSlotCapacityBytes)
            continue; // fits no slot

        if (slot != nullptr && slot->messages.data.size() + bytes > midiSlotCapacityBytes)
        {
            post(slot);
            ++numPosted;
            slot = nullptr;
        }

        if (slot == nullptr)
        {
            slot = claimSlot(*midiSlots, lastMidiSlot);

            if (slot == nullptr)
                break; // every slot is busy: the rest is dropped

            // Slots are released with their old content, so it is removed on reuse; the storage is
            // kept.
            slot->messages.clear();
        }

        slot->messages.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
    }

    // Posts the last, partly filled slot. After the break above slot is null, so nothing is posted
    // twice.
    if (slot != nullptr)
    {
        post(slot);
        ++numPosted;
    }

    if (numPosted == 0)
        return false;

    blockMidi.clear();
    return true;
}

void HostEventsReceiver::post(HostMidiMessages* slot) noexcept
{
    // queued() must come before append(): once in the queue, the slot can be dispatched and
    // claimed anew by other threads.
    slot->queued(delegate);
    append(slot);

    // Posting a JUCE message makes a system call; the notifier only flips atomic flags.
    if (offlineTestProcessor != nullptr && offlineTestProcessor->isNonRealtime())
        updateAsap();
    else
        midiArrived.notify();
}

bool HostEventsReceiver::postState(const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return false;

    auto* slot = claimSlot(*stateSlots, lastStateSlot);

    if (slot == nullptr)
        return false;

    // Drops the blob of the slot's previous use, which append() would otherwise extend.
    slot->data.setSize(0);
    slot->data.append(data, (size_t)sizeInBytes);
    slot->queued(delegate);
    append(slot);
    updateAsap();
    return true;
}

void HostEventsReceiver::append(HostEvent* event) noexcept
{
    const juce::ScopedLock sl(lock);
    // Every slot is queued at most once at a time, so the queue cannot overflow.
    jassert(queueSize < queueCapacity);
    // The index wraps at 2064: a start of 2060 with 10 events waiting writes to entry 6.
    queue[(size_t)((queueStart + queueSize) % queueCapacity)] = event;
    ++queueSize;
}

void HostEventsReceiver::handleEvents()
{
    for (;;)
    {
        HostEvent* event = nullptr;

        {
            // The lock covers only the removal, so a slow delegate does not hold up the audio
            // thread, which takes the same lock in append().
            const juce::ScopedLock sl(lock);

            if (queueSize == 0)
                return;

            event = queue[(size_t)queueStart];
            queueStart = (queueStart + 1) % queueCapacity;
            --queueSize;
        }

        // Without a delegate the event is discarded, but its slot must still be released or it
        // would stay busy for good.
        if (delegate != nullptr)
            event->dispatch(*delegate);

        event->release();
    }
}
} // namespace kp
