#pragma once

#include <juce_core/juce_core.h>

/** Shared virtual base of the interpolators: ascending breakpoints x with their values y.

    Unless borrowed is 1, the interpolator owns both arrays (allocated with new[]) and deletes
    them when it is destroyed; borrowed arrays belong to constant data. Read-only once built, so
    any thread may read it.
*/
class BaseInterpolator
{
public:
    virtual ~BaseInterpolator();

    const double* x = nullptr; ///< ascending breakpoints
    const double* y = nullptr; ///< the values at the breakpoints
    int count = 0;             ///< number of breakpoints
    int borrowed = 0;          ///< 1 = x and y are not owned

protected:
    BaseInterpolator() noexcept = default;
    BaseInterpolator(const double* breakpoints, const double* values, int numBreakpoints,
                     bool arraysAreBorrowed) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BaseInterpolator)
};
