#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace kp
{
/** Calls back once, a given time after it was last started. Carers that wait (the slider
    carer's wheel commit) take one, so tests can drive them with a clock of their own.
    Message thread only. */
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;

    /** Calls onExpiry once after that many milliseconds, replacing a pending call. */
    virtual void start(int milliseconds) = 0;
    /** Drops a pending call. */
    virtual void stop() = 0;

    /** A timer on JUCE's message-thread timers. */
    static std::unique_ptr<OneShotTimer> createJuceTimer();

    std::function<void()> onExpiry;
};
} // namespace kp
