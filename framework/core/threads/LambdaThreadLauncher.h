#pragma once

#include "framework/core/threads/LambdaThread.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace kp
{
/** Runs jobs on fire-and-forget threads; each thread is deleted on the message thread once its
    job has returned, or when the launcher is destroyed.

    Threading: launch() on the message thread. The lock guards only the list of threads; a job
    runs without it. */
class LambdaThreadLauncher
{
public:
    /** What launch() starts. */
    struct LaunchRequest
    {
        std::function<void()> job;
        juce::String threadName;
        /** How long stopping the thread waits for the job; -1 waits without limit. */
        int stopTimeoutMs = -1;
    };

    LambdaThreadLauncher();

    /** Stops every thread still listed, each with its own stop time-out, and deletes it. */
    ~LambdaThreadLauncher();

    /** A function-local instance destroyed at process exit. */
    static LambdaThreadLauncher& getInstance();

    /** Message thread: starts the request's job on a thread of its own. */
    void launch(LaunchRequest request);

    /** Any thread: the threads launched and not yet deleted. */
    int getNumLaunchedThreads() const;

private:
    class LaunchedThread;

    void remove(LaunchedThread* thread);

    juce::OwnedArray<LaunchedThread> threads;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LambdaThreadLauncher)
};
} // namespace kp
