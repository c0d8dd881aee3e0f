#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FourLanes.h"

/** Up to four independent biquad sections in the lanes of SSE vectors, one sample per step.
    Each lane does the float operations of BiquadSection::processSample, so its outputs equal
    those of its section run alone. Lanes without a section have zero coefficients and history.
    For loops that run several stages sample by sample; real-time safe. */
struct BiquadLanes
{
    /** Takes the coefficients and histories of the sections (nullptr for an unused lane). */
    explicit BiquadLanes(BiquadSection* const (&sections)[4]) noexcept
        : b0(fourLanes::gather(sections, &BiquadSection::b0)),
          b1(fourLanes::gather(sections, &BiquadSection::b1)),
          b2(fourLanes::gather(sections, &BiquadSection::b2)),
          a1(fourLanes::gather(sections, &BiquadSection::a1)),
          a2(fourLanes::gather(sections, &BiquadSection::a2)),
          x1(fourLanes::gather(sections, &BiquadSection::x1)),
          x2(fourLanes::gather(sections, &BiquadSection::x2)),
          y1(fourLanes::gather(sections, &BiquadSection::y1)),
          y2(fourLanes::gather(sections, &BiquadSection::y2))
    {
    }

    /** One sample of each lane. */
    __m128 process(__m128 x) noexcept
    {
        const __m128 forward =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(b2, x2));
        const __m128 y = _mm_add_ps(_mm_add_ps(forward, _mm_mul_ps(a1, y1)), _mm_mul_ps(a2, y2));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** Writes the histories back to the sections (nullptr for a lane to drop). */
    void storeHistories(BiquadSection* const (&sections)[4]) const noexcept
    {
        fourLanes::scatter(x1, sections, &BiquadSection::x1);
        fourLanes::scatter(x2, sections, &BiquadSection::x2);
        fourLanes::scatter(y1, sections, &BiquadSection::y1);
        fourLanes::scatter(y2, sections, &BiquadSection::y2);
    }

    __m128 b0, b1, b2, a1, a2, x1, x2, y1, y2;
};
