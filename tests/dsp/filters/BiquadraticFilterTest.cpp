/*
 * Checks a double-precision second-order filter, first its bilinear design against the float
 * section's, then its sample processing against a written-out difference equation. The analog
 * coefficients must be set before the transform is run for a sample rate.
 */
#include "dsp/filters/BiquadraticFilter.h"

#include "dsp/filters/BiquadSection.h"

#include <gtest/gtest.h>

TEST(BiquadraticFilter, BilinearTransformMatchesTheFloatSectionsDesign)
{
    const double w = 6.283185307179586 * 2500.0;
    BiquadraticFilter filter;
    filter.setAnalog(2.0, 0.3 * w, w * w, 1.5, 0.8 * w, w * w);
    filter.transformBilinear(48000.0);

    BiquadSection section;
    section.sampleRate = 48000.0f;
    section.setAnalog(2.0, 0.3 * w, w * w, 1.5, 0.8 * w, w * w);

    // The digital denominator is scaled to a leading 1, although the analog one starts with 1.5.
    EXPECT_DOUBLE_EQ(filter.digitalDenominator[0], 1.0);
    EXPECT_NEAR(filter.digitalNumerator[0], section.b0, 1e-6);
    EXPECT_NEAR(filter.digitalNumerator[1], section.b1, 1e-6);
    EXPECT_NEAR(filter.digitalNumerator[2], section.b2, 1e-6);
    // The signs differ: this filter subtracts its feedback terms, the float section adds them.
    EXPECT_NEAR(-filter.digitalDenominator[1], section.a1, 1e-6);
    EXPECT_NEAR(-filter.digitalDenominator[2], section.a2, 1e-6);
}

TEST(BiquadraticFilter, TickIsDirectFormOneAndClearHistoryRestarts)
{
    BiquadraticFilter filter;
    const double b[] = {0.5, 0.25, -0.125}, a[] = {1.0, -0.5, 0.25};

    for (int i = 0; i < 3; ++i)
    {
        filter.digitalNumerator[i] = b[i];
        filter.digitalDenominator[i] = a[i];
    }

    const double in[] = {1.0, 0.0, -2.0, 3.0, 0.5, 0.0};
    double out[6];
    filter.processBlock(in, out, 6);

    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    for (int i = 0; i < 6; ++i)
    {
        const auto y = b[0] * in[i] + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
        EXPECT_DOUBLE_EQ(out[i], y) << i;
        x2 = x1;
        x1 = in[i];
        y2 = y1;
        y1 = y;
    }

    filter.clearHistory();
    // With empty histories only b0 times the input is left, 0.5; the coefficients survive the
    // clearing.
    EXPECT_DOUBLE_EQ(filter.tick(1.0), 0.5);
}
