#pragma once

#include "dsp/filters/FirstOrderSection.h"

#include <cmath>

// Coefficients shared by the level meters and the envelope followers.

/** The base the meters and envelope followers use in place of e for their time constants. */
constexpr float ballisticsBase = 2.7185f;

/** 1 - ballisticsBase^(-stepSamples / timeSamples): the fraction by which a follower moves
    towards its target per step of stepSamples, for a time constant of timeSamples. */
inline float ballisticsCoefficient(float stepSamples, float timeSamples) noexcept
{
    return 1.0f - std::pow(ballisticsBase, -stepSamples / timeSamples);
}

/** Designs w / (s + w), w in rad/s, at section.sampleRate by the bilinear transform without
    prewarping, computed in double: g = 1 / (2 rate + w), a1 = (2 rate - w) g, b0 = b1 = w g. */
inline void setBilinearLowpass(FirstOrderSection& section, double w) noexcept
{
    const double k = 2.0 * (double)section.sampleRate;
    const double g = 1.0 / (k + w);
    section.a1 = (float)((k - w) * g);
    section.b0 = section.b1 = (float)(w * g);
}
