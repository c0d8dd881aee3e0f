#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kp
{
/** A thread that runs a function once per start.

    Threading: the function is changed only while the thread is not running, so run() reads it
    without a lock. The owner stops the thread before it is destroyed, or the destructor waits
    for the function to return. */
class LambdaThread : public juce::Thread
{
public:
    explicit LambdaThread(const juce::String& name);
    ~LambdaThread() override;

    /** Replaces the function, but only while the thread is not running. */
    void setFunction(std::function<void()> functionToRun);

    /** Replaces the function when the thread is not running, then starts the thread (which
        does nothing when it runs already, so a running function is kept). */
    void startWithFunction(std::function<void()> functionToRun);

    bool hasFunction() const { return function != nullptr; }

    void run() override;

protected:
    /** For run() of a subclass: drops the function, and with it what it captured, on this
        thread. */
    void releaseFunction() { function = nullptr; }

private:
    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LambdaThread)
};
} // namespace kp
