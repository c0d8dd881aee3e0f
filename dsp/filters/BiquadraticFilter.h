#pragma once

#include "dsp/filters/BaseFilter.h"

/** A second-order BaseFilter with its storage inside the object: the temporary of the corrected
    designs, allocation-free on any thread.
*/
class BiquadraticFilter : public BaseFilter
{
public:
    BiquadraticFilter() noexcept;

    /** Sets the analog prototype (b2 s^2 + b1 s + b0) / (a2 s^2 + a1 s + a0). */
    void setAnalog(double b2, double b1, double b0, double a2, double a1, double a0) noexcept;

    /** Digital coefficients from the analog ones by the bilinear transform without prewarping,
        K = 2 sampleRate, divided by the first denominator coefficient (which becomes 1). */
    void transformBilinear(double sampleRate) noexcept;

    /** Direct form I with the digital denominator's first coefficient taken as 1:
        y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. */
    double tick(double x) noexcept override;

private:
    double storage[storageSize(2, 2)];
};
