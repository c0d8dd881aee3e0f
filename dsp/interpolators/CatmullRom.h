#pragma once

/** The Catmull-Rom spline through p0, p1, p2, p3 at t in [0, 1), from p1 (t = 0) towards p2.
    T is float or __m128, which evaluates four splines with the same operations, so each lane
    equals the float result (the AVX2 delay reader writes out an eight-lane copy: a function
    built without AVX may not take an __m256). Always inlined, so a wider caller keeps the spline in its own
    instructions, also in unoptimised builds. */
template <typename T>
__attribute__((always_inline)) inline T catmullRom(T p0, T p1, T p2, T p3, T t) noexcept
{
    return p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) +
                                             t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
}
