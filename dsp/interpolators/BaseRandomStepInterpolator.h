#pragma once

#include "dsp/interpolators/BaseInterpolator.h"

/** Interpolators whose breakpoints lie at arbitrary spacing, located by binary search. */
class BaseRandomStepInterpolator : public virtual BaseInterpolator
{
protected:
    BaseRandomStepInterpolator() noexcept = default;
};
