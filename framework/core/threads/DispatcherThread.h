#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <set>

namespace kp
{
class RealtimeSafeNotifier;

/** The process-wide thread that delivers raised RealtimeSafeNotifiers on the message thread.

    Threading: addNotifier(), removeNotifier() and dispatchPending() run on the message thread,
    which alone touches the set of notifiers, so the set needs no lock. raiseWork() may be called
    on any thread. Every 20 ms the thread looks at the work flag; when it is set it posts one pass
    to the message thread and goes on without waiting for it, so that stopping the thread from
    the message thread never has to wait for the message thread itself. At most one pass is in
    flight at a time. */
class DispatcherThread : private juce::Thread
{
public:
    /** The one instance, created on first use and destroyed at process exit. */
    static DispatcherThread& getInstance();

    ~DispatcherThread() override;

    /** Message thread: adds the notifier and starts the thread when it is not running. */
    void addNotifier(RealtimeSafeNotifier* notifier);

    /** Message thread: removes the notifier; the last one to go stops the thread. */
    void removeNotifier(RealtimeSafeNotifier* notifier);

    /** Any thread, lock-free: asks for a pass at the next poll. */
    void raiseWork() noexcept { workFlag.exchange(true); }

    /** Message thread: handles every registered notifier whose pending flag was set, in
        address order. A handler may create or destroy notifiers. */
    void dispatchPending();

    /** Any thread. */
    bool isRunning() const { return isThreadRunning(); }

    static constexpr int pollIntervalMs = 20;
    static constexpr int stopTimeoutMs = 5000;
    static constexpr int exitStopTimeoutMs = 10000;

private:
    class PassMessage;

    DispatcherThread();
    void run() override;

    std::set<RealtimeSafeNotifier*> notifiers;
    std::atomic<bool> workFlag{false};
    std::atomic<bool> passInFlight{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DispatcherThread)
};
} // namespace kp
