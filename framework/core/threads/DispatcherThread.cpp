#include "framework/core/threads/DispatcherThread.h"

#include "framework/core/threads/RealtimeSafeNotifier.h"

#include <juce_events/juce_events.h>

namespace kp
{
/** One pass of the dispatcher on the message thread. Its destruction, after the pass ran or when
    the message queue discards it, lets the dispatcher post the next one. */
class DispatcherThread::PassMessage : public juce::MessageManager::MessageBase
{
public:
    explicit PassMessage(DispatcherThread& d) : dispatcher(d) {}
    ~PassMessage() override { dispatcher.passInFlight.store(false); }

    void messageCallback() override { dispatcher.dispatchPending(); }

private:
    DispatcherThread& dispatcher;
};

DispatcherThread& DispatcherThread::getInstance()
{
    static DispatcherThread instance;
    return instance;
}

DispatcherThread::DispatcherThread() : juce::Thread("RealtimeSafeNotifier dispatcher") {}

DispatcherThread::~DispatcherThread()
{
    stopThread(exitStopTimeoutMs);
}

void DispatcherThread::addNotifier(RealtimeSafeNotifier* notifier)
{
    notifiers.insert(notifier);
    startThread();
}

void DispatcherThread::removeNotifier(RealtimeSafeNotifier* notifier)
{
    notifiers.erase(notifier);

    if (notifiers.empty())
        stopThread(stopTimeoutMs);
}

void DispatcherThread::dispatchPending()
{
    // The next notifier is looked up by address after each handler, so a handler may add or
    // remove notifiers; a removed one is only compared, never touched.
    for (auto it = notifiers.begin(); it != notifiers.end();)
    {
        auto* notifier = *it;

        if (notifier->consumePending())
            notifier->handleNotification();

        it = notifiers.upper_bound(notifier);
    }
}

void DispatcherThread::run()
{
    // wait() rather than sleep() so that stopThread() wakes the thread at once; notify() never
    // signals it.
    while (!threadShouldExit())
    {
        wait(pollIntervalMs);

        if (passInFlight.load() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            continue;

        if (workFlag.exchange(false))
        {
            passInFlight.store(true);
            (new PassMessage(*this))->post();
        }
    }
}
} // namespace kp
