/*
 * Calls a replaceable function on each timer tick.
 */
#include "framework/core/threads/LambdaTimer.h"

namespace kp
{
LambdaTimer::LambdaTimer(std::function<void()> functionToCall) : function(std::move(functionToCall))
{
}

LambdaTimer::~LambdaTimer()
{
    stopTimer();
}

void LambdaTimer::setFunction(std::function<void()> functionToCall)
{
    function = std::move(functionToCall);
}

void LambdaTimer::timerCallback()
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (function)
        function();
}
} // namespace kp
