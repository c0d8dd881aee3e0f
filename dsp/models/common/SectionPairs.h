#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"

/** Helpers for models that hold one filter section per channel, designed for the first channel
    and copied to the second. */
namespace sectionpairs
{
/** The second channel's section takes the first's design (coefficients and rate). */
template <typename Section> void copyToSecond(Section* sections) noexcept
{
    sections[1].copyDesignFrom(sections[0]);
}

/** A first-order design's coefficients in a biquad section (b2 = a2 = 0); the section's rate
    and histories stay. */
inline void takeFirstOrder(BiquadSection& section, const FirstOrderSection& design) noexcept
{
    section.b0 = design.b0;
    section.b1 = design.b1;
    section.b2 = 0.0f;
    section.a1 = design.a1;
    section.a2 = 0.0f;
}
} // namespace sectionpairs
