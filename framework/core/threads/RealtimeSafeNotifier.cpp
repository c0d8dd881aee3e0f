/*
 * Runs the handler at once where the caller may, and otherwise leaves a flag for the dispatcher.
 */
#include "framework/core/threads/RealtimeSafeNotifier.h"

#include "framework/core/threads/DispatcherThread.h"

#include <juce_events/juce_events.h>

namespace kp
{
RealtimeSafeNotifier::RealtimeSafeNotifier() : dispatcher(DispatcherThread::getInstance())
{
    dispatcher.addNotifier(this);
}

RealtimeSafeNotifier::~RealtimeSafeNotifier()
{
    dispatcher.removeNotifier(this);
}

void RealtimeSafeNotifier::handleNotification()
{
    if (callback)
        callback();
}

void RealtimeSafeNotifier::notify()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr ||
        juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        // Cleared before the handler runs, so a notification raised meanwhile stays pending.
        pending.exchange(false);
        handleNotification();
        return;
    }

    // Set before the work flag, so the pass that follows finds it.
    pending.exchange(true);
    dispatcher.raiseWork();
}
} // namespace kp
