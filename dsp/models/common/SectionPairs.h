#pragma once

#include "dsp/core/SampleBlock.h"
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
/** Runs sections[c] from in[c] into out[c] (which may be in[c]) for the first numChannels
    (1 or 2) channels; two channels in one pass. */
template <typename Section>
void processBlocks(Section* sections, SampleBlock* out, const SampleBlock* in,
                   int numChannels) noexcept
{
    if (numChannels >= 2)
        Section::processTwoBlocksTo(sections[0], out[0].data, in[0].data, sections[1], out[1].data,
                                    in[1].data);
    else
        sections[0].processBlockTo(out[0].data, in[0].data);
}

/** The same in place. */
template <typename Section>
void processBlocks(Section* sections, SampleBlock* blocks, int numChannels) noexcept
{
    processBlocks(sections, blocks, blocks, numChannels);
}
} // namespace sectionpairs
