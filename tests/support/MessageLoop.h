#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace zeltest
{
/** A JUCE message manager for the life of the object, without windows; the creating thread
    becomes the message thread. Only one may exist at a time. */
class ScopedMessageLoop
{
public:
    ScopedMessageLoop() = default;

    /** Long enough for anything a test waits for on a fully loaded machine; a wait that
        succeeds ends as soon as its condition holds. */
    static constexpr int readyTimeoutMs = 30000;

    /** Runs the message loop until the condition holds or the time-out has passed; returns
        whether the condition holds. */
    bool runUntil(const std::function<bool()>& condition, int timeoutMs = readyTimeoutMs);

    /** Runs the message loop for the given time. */
    void runFor(int durationMs);

private:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    JUCE_DECLARE_NON_COPYABLE(ScopedMessageLoop)
};
} // namespace zeltest
