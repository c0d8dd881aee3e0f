#pragma once

#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/FourLanes.h"

/** Up to four independent first-order sections in the lanes of SSE vectors, one sample per step.
    Each lane does the float operations of FirstOrderSection::processSample, so its outputs
    equal those of its section run alone. Lanes without a section have zero coefficients and
    history. For loops that run several stages sample by sample and keep the signal in registers
    between them; real-time safe. */
struct FirstOrderLanes
{
    /** Takes the coefficients and histories of the sections (nullptr for an unused lane). */
    explicit FirstOrderLanes(FirstOrderSection* const (&sections)[4]) noexcept
        : b0(fourLanes::gather(sections, &FirstOrderSection::b0)),
          b1(fourLanes::gather(sections, &FirstOrderSection::b1)),
          a1(fourLanes::gather(sections, &FirstOrderSection::a1)),
          x1(fourLanes::gather(sections, &FirstOrderSection::x1)),
          y1(fourLanes::gather(sections, &FirstOrderSection::y1))
    {
    }

    /** One sample of each lane. */
    __m128 process(__m128 x) noexcept
    {
        const __m128 y =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(a1, y1));
        x1 = x;
        y1 = y;
        return y;
    }

    /** Writes the histories back to the sections (nullptr for a lane to drop). */
    void storeHistories(FirstOrderSection* const (&sections)[4]) const noexcept
    {
        fourLanes::scatter(x1, sections, &FirstOrderSection::x1);
        fourLanes::scatter(y1, sections, &FirstOrderSection::y1);
    }

    __m128 b0, b1, a1, x1, y1;
};
