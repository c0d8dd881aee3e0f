/*
 * Decides per call whether update() is posted or run by the caller.
 */
#include "framework/core/threads/AsapUpdater.h"

namespace kp
{
void AsapUpdater::updateAsap()
{
    const auto postToMessageThread =
        juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
        !juce::MessageManager::existsAndIsCurrentThread() &&
        (processor == nullptr || !processor->isNonRealtime());

    if (postToMessageThread)
    {
        triggerAsyncUpdate();
        return;
    }

    // An update still queued is dropped, since this run covers it.
    cancelPendingUpdate();
    update();
}
} // namespace kp
