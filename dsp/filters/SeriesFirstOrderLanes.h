#pragma once

#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/FourLanes.h"

/** Two first-order sections in series, a then b, on each of two channels in the four lanes of
    SSE vectors: a in lanes 0 and 1, b in lanes 2 and 3 two samples behind it, so that every
    operation steps both and all four recursions overlap. Each lane does the float operations
    of FirstOrderSection::processSample, so the outputs equal those of the sections run one
    after the other.

    Two samples per step: start() for the first two, step() for each further two, finish()
    for b's last two. For loops that run several stages sample by sample; real-time safe. */
class SeriesFirstOrderLanes
{
public:
    /** Takes the coefficients and histories of a and b of the first and second channel. */
    SeriesFirstOrderLanes(FirstOrderSection& firstA, FirstOrderSection& secondA,
                          FirstOrderSection& firstB, FirstOrderSection& secondB) noexcept
        : sections{&firstA, &secondA, &firstB, &secondB},
          b0(fourLanes::gather(sections, &FirstOrderSection::b0)),
          b1(fourLanes::gather(sections, &FirstOrderSection::b1)),
          a1(fourLanes::gather(sections, &FirstOrderSection::a1)),
          x1(fourLanes::gather(sections, &FirstOrderSection::x1)),
          y1(fourLanes::gather(sections, &FirstOrderSection::y1)), heldX1(x1), heldY1(y1)
    {
    }

    /** The first two samples into a, in the lower lanes of early and late; as step(), except
        that b, which has no input yet, stays as it was (the upper lanes of the outputs are
        not b's). */
    void start(__m128 early, __m128 late, __m128& earlyOut, __m128& lateOut) noexcept
    {
        step(early, late, earlyOut, lateOut);
        x1 = lowerFromUpperFrom(x1, heldX1);
        y1 = lowerFromUpperFrom(y1, heldY1);
    }

    /** Samples n and n + 1 into a, in the lower lanes of early and late. The outputs take a's
        outputs of n and n + 1 in their lower lanes and b's of n - 2 and n - 1 in their upper
        ones; a's outputs go on into b. */
    void step(__m128 early, __m128 late, __m128& earlyOut, __m128& lateOut) noexcept
    {
        earlyOut = process(_mm_movelh_ps(early, earlyIntoB));
        lateOut = process(_mm_movelh_ps(late, lateIntoB));
        earlyIntoB = earlyOut;
        lateIntoB = lateOut;
    }

    /** Adds the lower lanes of early and late to b's inputs from the last step. */
    void addToInputsOfB(__m128 early, __m128 late) noexcept
    {
        earlyIntoB = _mm_add_ps(earlyIntoB, early);
        lateIntoB = _mm_add_ps(lateIntoB, late);
    }

    /** b's last two samples, in the upper lanes of the outputs; a stays as it was. */
    void finish(__m128& earlyOut, __m128& lateOut) noexcept
    {
        heldX1 = x1;
        heldY1 = y1;
        step(_mm_setzero_ps(), _mm_setzero_ps(), earlyOut, lateOut);
    }

    /** Writes the histories back to the sections (after finish()). */
    void storeHistories() const noexcept
    {
        fourLanes::scatter(lowerFromUpperFrom(heldX1, x1), sections, &FirstOrderSection::x1);
        fourLanes::scatter(lowerFromUpperFrom(heldY1, y1), sections, &FirstOrderSection::y1);
    }

private:
    static __m128 lowerFromUpperFrom(__m128 lower, __m128 upper) noexcept
    {
        return _mm_shuffle_ps(lower, upper, _MM_SHUFFLE(3, 2, 1, 0));
    }

    __m128 process(__m128 x) noexcept
    {
        const __m128 y =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(a1, y1));
        x1 = x;
        y1 = y;
        return y;
    }

    FirstOrderSection* const sections[4];
    const __m128 b0, b1, a1;
    __m128 x1, y1;
    /** The histories kept from a lane group's last real sample. */
    __m128 heldX1, heldY1;
    /** b's inputs for the next step, in the lower lanes. */
    __m128 earlyIntoB = _mm_setzero_ps(), lateIntoB = _mm_setzero_ps();
};
