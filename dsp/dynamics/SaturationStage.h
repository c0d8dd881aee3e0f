#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/core/SampleBlock.h"

/** A clipper-and-polynomial distortion stage with its filters, run on 32-sample blocks.

    Per block: the pre-filter, a glided gain times drive, then by voicing a clipped and/or
    lowpassed side signal shaped by a polynomial, added back through the post-filter, and last
    the output filter. A plain record: owners set the gains, drive and the three first-order
    filters' coefficients directly. Settings come from the message thread before processing;
    processing is real-time safe.
*/
struct SaturationStage
{
    SaturationStage() noexcept { init(); }

    /** Clipper type 1 with ceilings +16 / -12 and knee starts 0, voicing 1 with its lowpass,
        all gains 1, poly {0.2, 0, 0, 0, 0, 0}, first-order filters pass-through, states 0. */
    void init() noexcept;

    /** 0, 1 or 2 (any other value behaves as 2): the clipper's knee and the lowpass. */
    void setVoicing(int newVoicing) noexcept;

    /** Stores the six waveshaper coefficients c0..c5. */
    void setPolynomial(float c0, float c1, float c2, float c3, float c4, float c5) noexcept;

    /** Copies the sample rate, clipper, filter coefficients (not histories), voicing,
        polynomial and drive of other; gainBase becomes other.gainTarget and gainTarget
        other.gainTarget x gainFactor1 x gainFactor2. */
    void copySettings(const SaturationStage& other) noexcept;

    /** Stores the rate (Hz) in the stage and its four filters and re-applies the voicing. */
    void setSampleRate(float rate) noexcept;

    /** Zeroes the four filters' histories and the level. */
    void reset() noexcept;

    /** One block in place; scratch[0] is left holding the processed side signal. */
    void process(SampleBlock& io, SampleBlock scratch[2]) noexcept;

    /** process() of two stages (the channels of a pair) in one pass, with the same results;
        scratch[0] and scratch[1] are left holding their side signals. */
    static void processTwo(SaturationStage& first, SampleBlock& firstIo, SaturationStage& second,
                           SampleBlock& secondIo, SampleBlock scratch[2]) noexcept;

    /** Whether processTwo() may run the two stages in the lanes of one vector
        (saturationPairLanes::SaturationPair): one voicing, quadratic-knee clippers and no
        pass-through first-order filter. */
    static bool canRunAsPair(const SaturationStage& first, const SaturationStage& second) noexcept;

    /** Steps the gain's glide (once per block) and returns the drive of the block's side signal. */
    float stepDrive() noexcept;

    /** process(), then updates level from the side signal's peak. */
    void processAndMeasure(SampleBlock& io, SampleBlock scratch[2]) noexcept;

    /** Lets level fall by 2 % (for blocks that are not processed). */
    void decayLevel() noexcept;

    /** The level after a block whose side signal peaked at peak, at the rate (Hz): for owners
        that keep the reading themselves. */
    static float measuredLevel(float level, float peak, float rate) noexcept;

    /** The level after decayLevel(). */
    static float decayedLevel(float level) noexcept;

    float sampleRate = 44100.0f; ///< Hz
    Clipper clipper;
    FirstOrderSection postFilter, preFilter, outputFilter;
    BiquadSection lowpass;
    float gainCurrent = 1.0f, gainTarget = 1.0f, gainBase = 1.0f;
    float gainFactor1 = 1.0f, gainFactor2 = 1.0f, drive = 1.0f;
    float level = 0.0f; ///< the measured reading
    int voicing = 1;
    float poly[6] = {};

private:
    /** From the pre-filtered block x, the side signal t before the post-filter (the glide,
        the drive and the voicing). */
    void shapeSide(float* x, float* t) noexcept;

    /** shapeSide() up to the lowpass: steps the glide, drives (and by voicing clips) the side
        signal, and returns the block the lowpass reads into t (t itself, or x driven in place). */
    const float* driveSide(float* x, float* t) noexcept;

    /** shapeSide() after the lowpass, in place on t: the knee's removed part or the polynomial. */
    void finishSide(float* t) const noexcept;
};
