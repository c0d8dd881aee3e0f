#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"

// The weights with which a section's block run turns four forward sums at a time into outputs
// (see the runs in FirstOrderSection.cpp and BiquadSection.cpp, and SectionPairLanes.h). Every
// run of a section, in whatever lanes, takes them from here (or, for BiquadPair, makes them in
// lanes with the same float operations), so that all give the same results.

/** A first-order run: within a group of four, each output is its forward sum plus the earlier
    ones weighted by powers of a1 (two shifted adds: a1, then a1^2), plus a1^(k+1) times the
    last output of the previous group. */
struct FirstOrderRunWeights
{
    explicit FirstOrderRunWeights(const FirstOrderSection& s) noexcept
        : feedback(s.a1), feedbackSquared(s.a1 * s.a1), powers{feedback, feedbackSquared,
                                                               feedbackSquared * feedback,
                                                               feedbackSquared * feedbackSquared}
    {
    }

    float feedback, feedbackSquared;
    float powers[4];
};

/** A biquad run: within a group, the forward sums are spread by the impulse response h1..h3
    (three shifted adds); the last two outputs of the previous group, L = y1 and B = y2, enter
    as L times the free response to y1 = y2 = 1 plus (B - L) times the free response to y2 = 1:
    with poles near z = 1 both stay small, where those to y1 and y2 alone would grow and
    cancel. */
struct BiquadRunWeights
{
    explicit BiquadRunWeights(const BiquadSection& s) noexcept
        : spread1(s.a1), spread2(s.a1 * spread1 + s.a2), spread3(s.a1 * spread2 + s.a2 * spread1)
    {
        freeResponse(s, 1.0f, 1.0f, fromBoth);
        freeResponse(s, 0.0f, 1.0f, fromBeforeLast);
    }

    float spread1, spread2, spread3;
    float fromBoth[4], fromBeforeLast[4];

private:
    /** The first four outputs of y = a1 y1 + a2 y2 without input, from the given last two. */
    static void freeResponse(const BiquadSection& s, float last, float beforeLast,
                             float* response) noexcept
    {
        for (int k = 0; k < 4; ++k)
        {
            const auto y = s.a1 * last + s.a2 * beforeLast;
            response[k] = y;
            beforeLast = last;
            last = y;
        }
    }
};
