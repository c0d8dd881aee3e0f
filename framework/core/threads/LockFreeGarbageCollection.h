#pragma once

#include "framework/core/threads/RealtimeSafeNotifier.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace kp
{
/** A single-writer, single-reader queue that carries objects to the message thread, where
    they are deleted.

    Threading: add() is called by one writer at a time (the audio thread, or the message thread
    while it holds the processor's callback lock) and never locks, allocates or frees. The
    objects are deleted on the message thread, by handleNotification() through the notifier or
    by collect(). The FIFO holds at most Capacity - 1 objects; the writer checks
    getFreeSpace() first, because an object that does not fit stays with the writer. */
template <typename ObjectType, int Capacity>
class LockFreeGarbageCollection : public RealtimeSafeNotifier
{
public:
    LockFreeGarbageCollection() = default;

    ~LockFreeGarbageCollection() override
    {
        consumePending();
        collect();
    }

    /** Writer side: queues the object and raises the notifier. Returns false, keeping the
        object with the caller, when the queue is full. */
    bool add(std::unique_ptr<ObjectType>& object) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite(1, start1, size1, start2, size2);

        if (size1 + size2 == 0)
            return false;

        cells[(size_t)(size1 == 1 ? start1 : start2)] = std::move(object);
        fifo.finishedWrite(size1 + size2);
        notify();
        return true;
    }

    /** Writer side: how many more objects fit. */
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }

    /** Reader side: how many objects wait for deletion. */
    int getNumWaiting() const noexcept { return fifo.getNumReady(); }

    /** Message thread: deletes everything queued. */
    void handleNotification() override
    {
        while (fifo.getNumReady() > 0)
            collect();
    }

    /** Reader side, message thread: deletes the objects queued so far. */
    void collect()
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead(fifo.getNumReady(), start1, size1, start2, size2);

        for (int i = 0; i < size1; ++i)
            cells[(size_t)(start1 + i)].reset();

        for (int i = 0; i < size2; ++i)
            cells[(size_t)(start2 + i)].reset();

        fifo.finishedRead(size1 + size2);
    }

private:
    juce::AbstractFifo fifo{Capacity};
    std::array<std::unique_ptr<ObjectType>, (size_t)Capacity> cells;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LockFreeGarbageCollection)
};
} // namespace kp
