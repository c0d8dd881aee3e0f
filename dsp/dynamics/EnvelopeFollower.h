#pragma once

#include "dsp/filters/FirstOrderSection.h"
#include "dsp/core/SampleBlock.h"

/** A per-sample envelope with attack and release, written as a block, for models that key
    gain changes on the level of one or two channels.

    Besides the per-sample coefficients it keeps per-block coefficients, two smoothing lowpasses
    (at the sample rate and at the block rate) and the hold settings for the owning models;
    processBlock() uses only the envelope, the attack and the release. A plain record: settings
    come from the owner's parameter and prepare paths, processBlock() runs on the audio thread.
    Times that are negative or not finite are ignored.
*/
struct EnvelopeFollower
{
    EnvelopeFollower() noexcept { init(); }

    /** Defaults: 44100 Hz, one channel, attack 0.001 s, release 0.1 s, no hold, coefficients
        computed for them; reset state. */
    void init() noexcept;

    /** Stores the channel count (1 or 2) and the rate (Hz) and recomputes every coefficient
        and the hold length from the stored times. */
    void prepare(int numChannels, float rate) noexcept;

    /** Attack time in seconds; 0 makes the envelope jump to every rising sample and the
        lowpasses pass-through. */
    void setAttack(float seconds) noexcept;

    /** Release time in seconds. */
    void setRelease(float seconds) noexcept;

    /** Hold time in seconds. */
    void setHold(float seconds) noexcept;

    /** Envelope, hold counter and both lowpass histories to 0. */
    void reset() noexcept;

    /** Writes 32 envelope values of |inputs[0]| (one channel) or (|inputs[0]| + |inputs[1]|)
        / 2; an envelope below 1e-8 after the block becomes 0. */
    void processBlock(SampleBlock& envelopeOut, const SampleBlock* inputs) noexcept;

    /** The same for two followers, as first.processBlock(firstOut, firstInputs) then
        second.processBlock(secondOut, secondInputs) would, with the same float operations: the
        two envelopes run side by side in SIMD lanes. */
    static void processTwoBlocks(EnvelopeFollower& first, SampleBlock& firstOut,
                                 const SampleBlock* firstInputs, EnvelopeFollower& second,
                                 SampleBlock& secondOut, const SampleBlock* secondInputs) noexcept;

    float sampleRate;
    int channels;
    float envelope;
    float attackTime;                  ///< seconds
    float attackCoef, attackCoefBlock; ///< per sample, per 32-sample block
    FirstOrderSection smoothLowpass;   ///< at the sample rate (its sampleRate is the smooth rate)
    FirstOrderSection blockLowpass;    ///< at the block rate (its sampleRate is the block rate)
    float releaseTime;                 ///< seconds
    float releaseCoef, releaseCoefBlock;
    float holdTime; ///< seconds
    int holdSamples;
    int holdCounter;

private:
    /** The rectified level the envelope follows, per sample of the block. */
    void rectify(SampleBlock& levels, const SampleBlock* inputs) const noexcept;
    void flushEnvelope() noexcept;
    void updateAttack() noexcept;
    void updateRelease() noexcept;
    void updateHold() noexcept;
};
