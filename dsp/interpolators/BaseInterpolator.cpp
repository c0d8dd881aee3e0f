/*
 * Stores two breakpoint arrays and frees them with delete[] on destruction unless they are
 * borrowed; null arrays pass through delete[] harmlessly.
 */
#include "dsp/interpolators/BaseInterpolator.h"

BaseInterpolator::BaseInterpolator(const double* breakpoints, const double* values,
                                   int numBreakpoints, bool arraysAreBorrowed) noexcept
    : x(breakpoints), y(values), count(numBreakpoints), borrowed(arraysAreBorrowed ? 1 : 0)
{
}

BaseInterpolator::~BaseInterpolator()
{
    if (borrowed == 1)
        return;

    delete[] x;
    delete[] y;
    x = nullptr;
    y = nullptr;
}
