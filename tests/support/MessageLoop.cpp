/*
 * Keeps JUCE messages flowing in short slices while a test waits for a condition or a fixed time.
 */
#include "MessageLoop.h"

namespace zeltest
{
namespace
{
constexpr int sliceMs = 5;
}

bool ScopedMessageLoop::runUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto endMs = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    // The condition comes before the clock, so one that already holds succeeds even with a zero
    // time-out, without dispatching anything.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= endMs)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil(sliceMs);
    }

    return true;
}

void ScopedMessageLoop::runFor(int durationMs)
{
    const auto endMs = juce::Time::getMillisecondCounter() + (juce::uint32)durationMs;

    while (juce::Time::getMillisecondCounter() < endMs)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(sliceMs);
}
} // namespace zeltest
