/*
 * Implements the one-shot timer on juce::Timer, whose callbacks repeat until stopped.
 */
#include "framework/ui/binders/OneShotTimer.h"

namespace kp
{
namespace
{
class JuceOneShotTimer : public OneShotTimer, private juce::Timer
{
public:
    ~JuceOneShotTimer() override { stopTimer(); }

    void start(int milliseconds) override { startTimer(milliseconds); }
    void stop() override { stopTimer(); }

private:
    void timerCallback() override
    {
        // Stopping comes before the callback: it prevents a repeat, and a start() made inside
        // onExpiry stays in force.
        stopTimer();

        if (onExpiry)
            onExpiry();
    }
};
} // namespace

std::unique_ptr<OneShotTimer> OneShotTimer::createJuceTimer()
{
    return std::make_unique<JuceOneShotTimer>();
}
} // namespace kp
