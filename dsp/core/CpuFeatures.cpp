#include "dsp/core/CpuFeatures.h"

// __builtin_cpu_init returns at once once the processor was asked (the runtime does it at
// start-up), so these are cheap reads without locks, fit for the audio thread.

bool cpufeatures::hasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

bool cpufeatures::hasAvx2AndFma() noexcept
{
    return hasAvx2() && __builtin_cpu_supports("fma") != 0;
}
