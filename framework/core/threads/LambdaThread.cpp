/*
 * Holds a function and runs it on the thread, once per start.
 */
#include "framework/core/threads/LambdaThread.h"

namespace kp
{
LambdaThread::LambdaThread(const juce::String& name) : juce::Thread(name) {}

LambdaThread::~LambdaThread()
{
    stopThread(-1);
}

void LambdaThread::setFunction(std::function<void()> functionToRun)
{
    // While the thread runs, the new function is dropped without notice and the old one stays.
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
