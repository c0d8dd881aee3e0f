#pragma once

/** The Catmull-Rom spline through p0, p1, p2, p3 at t in [0, 1), from p1 (t = 0) towards p2.
    T is float or a float vector (__m128, __m256), which evaluates several splines with the same
    operations, so each lane equals the float result. Always inlined: a caller built for a wider
    instruction set (an __m256 reader in an AVX2 function) then keeps its own vector passing,
    also in unoptimised builds. */
template <typename T>
__attribute__((always_inline)) inline T catmullRom(T p0, T p1, T p2, T p3, T t) noexcept
{
    return p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) +
                                             t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
}
