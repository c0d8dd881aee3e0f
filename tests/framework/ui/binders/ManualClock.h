#pragma once

#include "framework/ui/binders/OneShotTimer.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace carertest
{
/** A clock that moves only when told, with timers that expire on it. */
class ManualClock
{
public:
    /** A new timer on this clock; it must go before the clock. */
    std::unique_ptr<kp::OneShotTimer> makeTimer() { return std::make_unique<Timer>(*this); }

    /** Moves time on, firing every timer that falls due on the way. */
    void advance(int milliseconds)
    {
        nowMs += milliseconds;

        for (auto* timer : std::vector<Timer*>(timers))
            if (timer->dueMs.has_value() && *timer->dueMs <= nowMs)
            {
                timer->dueMs.reset();
                timer->onExpiry();
            }
    }

private:
    struct Timer : kp::OneShotTimer
    {
        explicit Timer(ManualClock& owner) : clock(owner) { clock.timers.push_back(this); }
        ~Timer() override
        {
            clock.timers.erase(std::find(clock.timers.begin(), clock.timers.end(), this));
        }

        void start(int milliseconds) override { dueMs = clock.nowMs + milliseconds; }
        void stop() override { dueMs.reset(); }

        ManualClock& clock;
        std::optional<juce::int64> dueMs;
    };

    juce::int64 nowMs = 0;
    std::vector<Timer*> timers;
};
} // namespace carertest
