#pragma once

/** What the processor running the program offers beyond the x86-64 baseline (SSE2), for code
    that picks a faster path at run time. Any thread; the first call asks the processor. */
namespace cpufeatures
{
/** True when AVX2 instructions may be used (the processor and the system allow them). */
bool hasAvx2() noexcept;

/** True when AVX2 and FMA instructions may be used (the processor and the system allow them). */
bool hasAvx2AndFma() noexcept;
} // namespace cpufeatures
