/*
 * Runs one stored function on a JUCE thread; a function offered while the thread still runs is
 * dropped, not queued.
 */
#include "framework/core/LambdaThread.h"

namespace kp
{
LambdaThread::LambdaThread(const juce::String& threadName) : juce::Thread(threadName) {}

LambdaThread::~LambdaThread()
{
    // -1 waits without a time limit.
    stopThread(-1);
}

void LambdaThread::setFunction(std::function<void()> functionToRun)
{
    if (!isThreadRunning())
        function = std::move(functionToRun);
}

void LambdaThread::startWithFunction(std::function<void()> functionToRun)
{
    setFunction(std::move(functionToRun));
    startThread();
}

void LambdaThread::run()
{
    if (function)
        function();
}
} // namespace kp
