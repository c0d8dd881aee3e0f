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

    /** Runs the message loop until the condition holds or the time-out has passed; returns
        whether the condition holds. */
    bool runUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

    /** Runs the message loop for the given time. */
    void runFor(int durationMs);

private:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    JUCE_DECLARE_NON_COPYABLE(ScopedMessageLoop)
};
} // namespace zeltest
