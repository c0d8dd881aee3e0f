/*
 * Gives each job its own listed thread. When the job returns, the thread posts an update to the
 * message thread, which takes it off the list, waits for it to end and deletes it. Destroying the
 * launcher does the same for those left.
 */
#include "framework/core/threads/LambdaThreadLauncher.h"

namespace kp
{
/** A thread that runs its job once, then asks its launcher, on the message thread, to delete
    it. */
class LambdaThreadLauncher::LaunchedThread : public LambdaThread, private juce::AsyncUpdater
{
public:
    LaunchedThread(LaunchRequest request, LambdaThreadLauncher& owner)
        : LambdaThread(request.threadName), stopTimeoutMs(request.stopTimeoutMs), launcher(owner)
    {
        setFunction(std::move(request.job));
    }

    ~LaunchedThread() override { cancelPendingUpdate(); }

    void run() override
    {
        LambdaThread::run();
        // Frees the job's captures here rather than later on the message thread.
        releaseFunction();

        // A thread told to stop is deleted by whoever stopped it, so it needs no message.
        if (!threadShouldExit())
            triggerAsyncUpdate();
    }

    void stop() { stopThread(stopTimeoutMs); }

private:
    void handleAsyncUpdate() override { launcher.remove(this); }

    const int stopTimeoutMs;
    LambdaThreadLauncher& launcher;
};

LambdaThreadLauncher::LambdaThreadLauncher() = default;

LambdaThreadLauncher::~LambdaThreadLauncher()
{
    juce::OwnedArray<LaunchedThread> remaining;

    {
        const juce::ScopedLock sl(lock);
        // Emptying the list first lets the waiting below happen without the lock; a job calling
        // getNumLaunchedThreads() would otherwise block against it.
        remaining.swapWith(threads);
    }

    for (auto* thread : remaining)
        thread->stop();
}

LambdaThreadLauncher& LambdaThreadLauncher::getInstance()
{
    static LambdaThreadLauncher instance;
    return instance;
}

void LambdaThreadLauncher::launch(LaunchRequest request)
{
    auto* thread = new LaunchedThread(std::move(request), *this);

    {
        const juce::ScopedLock sl(lock);
        threads.add(thread);
    }

    // The pointer is still valid without the lock, because remove() runs on the message thread, as
    // launch() does.
    thread->startThread();
}

int LambdaThreadLauncher::getNumLaunchedThreads() const
{
    const juce::ScopedLock sl(lock);
    return threads.size();
}

void LambdaThreadLauncher::remove(LaunchedThread* thread)
{
    std::unique_ptr<LaunchedThread> removed;

    {
        const juce::ScopedLock sl(lock);

        if (const auto index = threads.indexOf(thread); index >= 0)
            removed.reset(threads.removeAndReturn(index));
    }

    if (removed != nullptr)
        removed->stop();
}
} // namespace kp
