#pragma once

#include "dsp/interpolators/BaseRandomStepInterpolator.h"
#include "dsp/interpolators/LinearBaseInterpolator.h"

/** Linear interpolation over breakpoints at arbitrary spacing: a row of a filter-design
    correction grid. The grid performs the lookup (binary search for the neighbouring breakpoints,
    then the straight line through them, extrapolating outside the range).
*/
class LinearRandomStepInterpolator : public LinearBaseInterpolator,
                                     public BaseRandomStepInterpolator
{
public:
    /** Holds count breakpoints and values. When borrowed is false the interpolator takes
        ownership of both arrays, which must come from new[]. */
    LinearRandomStepInterpolator(const double* breakpoints, const double* values,
                                 int numBreakpoints, bool arraysAreBorrowed) noexcept
        : BaseInterpolator(breakpoints, values, numBreakpoints, arraysAreBorrowed)
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LinearRandomStepInterpolator)
};
