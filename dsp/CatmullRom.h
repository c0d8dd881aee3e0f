#pragma once

/** The Catmull-Rom spline through p0, p1, p2, p3 at t in [0, 1), from p1 (t = 0) towards p2. */
inline float catmullRom(float p0, float p1, float p2, float p3, float t) noexcept
{
    return p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) +
                                             t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
}
