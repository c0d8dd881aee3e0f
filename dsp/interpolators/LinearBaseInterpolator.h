#pragma once

#include "dsp/interpolators/BaseInterpolator.h"

/** Interpolators that draw straight lines between neighbouring breakpoints. */
class LinearBaseInterpolator : public virtual BaseInterpolator
{
protected:
    LinearBaseInterpolator() noexcept = default;
};
