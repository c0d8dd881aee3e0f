#pragma once

#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/HalfbandDecimator.h"

/** The record path of one or two of the echo's head sections over one 32-sample block: the
    feedback filter, the input mix, the input highpass, the hum, the pre-emphasis, the
    saturation at twice the rate (4-tap FIR upsampling, quadratic knee, polynomial, half-band
    decimation), the output highpass and the de-emphasis.

    The two sections run side by side in the lanes of SSE vectors (AVX2 where the processor
    has it), in three passes over the block: the recursions up to the pre-emphasis, the
    saturation, the recursions from the decimation on. Stages in series share vectors two
    samples apart, so that every lane works and their recursions overlap. Each lane does the
    float operations of the stages run one after the other block by block. Real-time safe. */
struct RecordLanes
{
    /** One section's stages (their histories move on) and signals for one block. */
    struct Channel
    {
        BiquadSection& feedbackFilter;
        FirstOrderSection& inputHighpass;
        FirstOrderSection& preEmphasis;
        const Clipper& clipper;  ///< quadratic knee
        float* upsamplerHistory; ///< the last 3 samples into the upsampler, oldest first
        HalfbandDecimator& decimator;
        FirstOrderSection& outputHighpass;
        FirstOrderSection& deEmphasis;

        const float* feedback; ///< 32 samples into the feedback filter, times feedbackScale
        float feedbackScale;
        const float* input; ///< 32 samples added behind the feedback filter, times inputGain
        float inputGain;
        const float* hum; ///< 32 samples added behind the input highpass, or nullptr for none
        /** The record signal starts from silence, and the feedback filter keeps its history. */
        bool muted;

        float* metered; ///< receives the 32 samples behind the input highpass
        float* record;  ///< receives the 32 record samples; may be feedback or input
    };

    /** Runs first and, when not nullptr, second. */
    static void process(const Channel& first, const Channel* second) noexcept;
};
