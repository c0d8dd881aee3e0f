#pragma once

#include <mutex>

/** FFTW's planner is not thread-safe: every plan of the library is made and destroyed under
    this one lock (message thread; executing a plan needs no lock). */
std::mutex& fftwPlannerLock() noexcept;
