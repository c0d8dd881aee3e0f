#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace kp
{
/** A juce::Timer whose callback runs a held function. Message thread only. */
class LambdaTimer : public juce::Timer
{
public:
    explicit LambdaTimer(std::function<void()> functionToCall = {});
    ~LambdaTimer() override;

    /** Replaces the function the timer calls; an empty one makes the callback do nothing. */
    void setFunction(std::function<void()> functionToCall);

    void timerCallback() override;

private:
    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LambdaTimer)
};
} // namespace kp
