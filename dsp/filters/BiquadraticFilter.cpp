/*
 * Turns an analog second-order transfer function into digital coefficients and filters one sample
 * at a time. A new setAnalog takes effect only after transformBilinear, since tick reads just the
 * digital arrays and the histories.
 */
#include "dsp/filters/BiquadraticFilter.h"

BiquadraticFilter::BiquadraticFilter() noexcept : BaseFilter(2, 2, storage) {}

void BiquadraticFilter::setAnalog(double b2, double b1, double b0, double a2, double a1,
                                  double a0) noexcept
{
    analogNumerator[0] = b0;
    analogNumerator[1] = b1;
    analogNumerator[2] = b2;
    analogDenominator[0] = a0;
    analogDenominator[1] = a1;
    analogDenominator[2] = a2;
}

void BiquadraticFilter::transformBilinear(double sampleRate) noexcept
{
    const auto k = 2.0 * sampleRate;
    const auto kk = k * k;
    // Puts s = k (1 - z^-1) / (1 + z^-1) and multiplies out (1 + z^-1)^2; s^2 alone gives kk, -2
    // kk, kk.
    const auto transform = [&](const double* analog, double* digital)
    {
        digital[0] = analog[2] * kk + analog[1] * k + analog[0];
        digital[1] = 2.0 * analog[0] - 2.0 * analog[2] * kk;
        digital[2] = analog[2] * kk - analog[1] * k + analog[0];
    };

    transform(analogDenominator, digitalDenominator);
    transform(analogNumerator, digitalNumerator);
    // Copied first, because the loop's first pass turns digitalDenominator[0] into 1.
    const auto a0 = digitalDenominator[0];

    for (int i = 0; i < 3; ++i)
    {
        digitalNumerator[i] /= a0;
        digitalDenominator[i] /= a0;
    }
}

double BiquadraticFilter::tick(double x) noexcept
{
    const auto* b = digitalNumerator;
    const auto* a = digitalDenominator;
    auto* xh = inputHistory;
    auto* yh = outputHistory;
    const auto y = b[0] * x + b[1] * xh[1] + b[2] * xh[2] - a[1] * yh[1] - a[2] * yh[2];
    // Older entries move first, or x1 would be lost.
    xh[2] = xh[1];
    xh[1] = x;
    yh[2] = yh[1];
    yh[1] = y;
    return y;
}
