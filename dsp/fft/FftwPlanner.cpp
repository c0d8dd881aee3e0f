/*
 * Holds the process's one planner mutex, created on first call.
 */
#include "dsp/fft/FftwPlanner.h"

std::mutex& fftwPlannerLock() noexcept
{
    static std::mutex lock;
    return lock;
}
