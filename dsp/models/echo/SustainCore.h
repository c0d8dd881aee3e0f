#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/core/SampleBlock.h"

#include <atomic>

/** The processing state of the sustain compressor: a feedback compressor that lifts the quiet
    tail of its input.

    The detector follows the signal after the gain: the gain-reduction exponent state chases
    (level - threshold) x -slope with the attack coefficient and decays towards 0 with the release
    coefficient, and the applied gain is e^-state.

    Threads: process, prepare and reset run on the audio thread (prepare also before processing
    starts). The atomic fields are control values that a parameter setter may write from another
    thread; process reads them once per block.
*/
struct SustainCore
{
    BiquadSection outputFilter[2];       ///< one per channel
    FirstOrderSection detectorFilter[2]; ///< one per channel

    int channels = 2;            ///< 1 or 2
    float sampleRate = 44100.0f; ///< Hz

    float inputGain = 1.0f; ///< current, glided towards inputGainTarget per block
    std::atomic<float> inputGainTarget{1.0f};
    float outputGain = 1.0f; ///< current, glided towards outputGainTarget per block
    std::atomic<float> outputGainTarget{1.0f};

    float state = 0.0f; ///< the gain-reduction exponent
    float attackCoefficient = 0.0f;
    std::atomic<float> releaseCoefficient{0.0f};
    float threshold = 0.3548134f;    ///< linear (-9 dBFS)
    std::atomic<float> slope{-3.0f}; ///< minus the detector's gain factor, -(1 + 4 ratio)
    int detectorMode = 0;            ///< 0 exponential, the only mode in use

    /** Sets the defaults: two channels at 44100 Hz, unity gains, state and histories 0,
        pass-through filters, slope -3. */
    void init() noexcept;

    /** Stores the channel count (1 or 2); when the rate differs from the stored one, stores it
        here and in the detector filters (the owner designs the output filters). */
    void prepare(int numChannels, float newSampleRate) noexcept;

    /** Stores the mode; mode 0 sets the state to its floor 1e-6. */
    void setDetectorMode(int mode) noexcept;

    /** Clears the state and the filter histories. */
    void reset() noexcept;

    /** Compresses one 32-sample block of channels inputs into out. Audio thread. */
    void process(SampleBlock out[2], const SampleBlock* in) noexcept;
};
