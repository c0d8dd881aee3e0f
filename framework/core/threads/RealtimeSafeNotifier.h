#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace kp
{
class DispatcherThread;

/** A notification that any thread, the audio thread included, may raise and that is handled on
    the message thread.

    Threading: construct and destroy on the message thread. notify() may be called on any
    thread; off the message thread it costs two atomic exchanges and never locks, allocates or
    makes a system call. handleNotification() runs on the message thread (or on the caller when
    no juce::MessageManager exists). Notifications raised several times before the dispatcher's
    next pass are delivered once. */
class RealtimeSafeNotifier
{
public:
    /** Registers with the process-wide dispatcher and makes sure its thread runs. */
    RealtimeSafeNotifier();

    /** Unregisters; the last notifier to go stops the dispatcher's thread. */
    virtual ~RealtimeSafeNotifier();

    /** Called by notify() on the message thread; the default calls the callback, if any. */
    virtual void handleNotification();

    /** Any thread. On the message thread (or a thread holding the message-manager lock, or
        without a message manager) the handler runs at once, before this returns. */
    void notify();

    /** Any thread. */
    bool isPending() const noexcept { return pending.load(); }

    /** Any thread: takes and clears the pending flag, returning its old value. */
    bool consumePending() noexcept { return pending.exchange(false); }

    /** Message thread. The function handleNotification() calls by default. */
    std::function<void()> callback;

private:
    DispatcherThread& dispatcher;
    std::atomic<bool> pending{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RealtimeSafeNotifier)
};
} // namespace kp
