#include "dsp/core/CpuFeatures.h"

bool cpufeatures::hasAvx2AndFma() noexcept
{
    static const bool available = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return available;
}
