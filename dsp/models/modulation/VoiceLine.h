#pragma once

#include "dsp/delay/CombVariable.h"

/** One voice of an ensemble section: a varying-delay comb line whose delay glides across each
    block, sized for the sample rate and kept inside the ring.

    Construction and setSampleRate allocate (message thread); reset and process are real-time
    safe.
*/
class VoiceLine
{
public:
    VoiceLine();

    /** Sizes the ring for the longest delay the sections reach at sampleRate (Hz); a ring that
        changes size is cleared. */
    void setSampleRate(float sampleRate);

    /** Clears the ring and presets the comb's delay to 1600 samples. */
    void reset() noexcept;

    /** The comb's feedback gain. */
    void setFeedback(float gain) noexcept { line.feedback = gain; }

    /** Runs the comb over 32 samples with its delay gliding to delaySamples, which is kept
        within 1 sample and the ring's length (a NaN delay reads 1 sample back). out may be
        in. */
    void process(float* out, const float* in, float delaySamples) noexcept;

    /** The longest delay the ring holds, in samples. */
    float longestDelaySamples() const noexcept { return static_cast<float>(line.length - 1); }

    /** The comb's current delay in samples. */
    float currentDelaySamples() const noexcept
    {
        return static_cast<float>(line.combDelay) / (1 << DelayItem::combFractionBits);
    }

private:
    CombVariable line;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VoiceLine)
};
