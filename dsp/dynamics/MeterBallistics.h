#pragma once

#include "dsp/filters/FirstOrderSection.h"
#include "dsp/core/SampleBlock.h"

/** A level meter: a per-sample peak follower with VU or PPM ballistics, smoothed once per
    32-sample block by a block-rate lowpass whose output is the reading.

    A plain record. Settings (mode, calibration, full scale, sample rate) and reset() come from
    the owner's parameter and prepare paths; the block operations run on the audio thread; the
    reading is read from the message thread as a plain float (the owner converts it to dB).
    The envelope never falls below 1e-6. Settings that are not finite are ignored.
*/
struct MeterBallistics
{
    static constexpr int vuMode = 0;
    static constexpr int ppmMode = 1;

    MeterBallistics() noexcept { init(); }

    /** Defaults: 44100 Hz, VU mode, ceiling 2, input gain 1, vuGain 4.05, ppmGain 5.2, release
        0.67 s, with the coefficients computed for them; reset state. */
    void init() noexcept;

    /** Recomputes the coefficients for a new rate (Hz), only when it differs by more than 1. */
    void setSampleRate(float rate) noexcept;

    /** 0 VU (attack 23 ms), any other value PPM (attack 1.4 ms); release 0.67 s in both. */
    void setMode(int newMode) noexcept;

    /** envelope = 0, smoother history 0, reading = 1e-6. */
    void reset() noexcept;

    /** The VU gain for a calibration of dB (-36 to 0): 10^((-14 - dB) / 20) x 4.05. */
    void setCalibrationDb(float dB) noexcept;

    /** The ceiling of the envelope for a full scale of dB (0 to 24): 10^(dB / 20). */
    void setFullScaleDb(float dB) noexcept;

    /** Follows one channel's 32 samples; returns the new reading. */
    float processBlock(const float* data) noexcept;

    /** Follows one channel's 32 samples in each of two meters, as first.processBlock(firstData)
        and second.processBlock(secondData) would, with the same float operations; their new
        readings are in their reading fields. The two envelopes run side by side in SIMD lanes,
        without branches on their values. */
    static void processTwoBlocks(MeterBallistics& first, const float* firstData,
                                 MeterBallistics& second, const float* secondData) noexcept;

    /** Follows (|left| + |right|) / 2 of pair[0] and pair[1]; returns the new reading. */
    float processStereoBlock(const SampleBlock* pair) noexcept;

    /** One block of silence without input data; returns the new reading. */
    float idleBlock() noexcept;

    /** Jumps envelope, smoother and reading to where they would have fallen after that many
        milliseconds of silence. */
    void decayForSilence(int milliseconds) noexcept;

    /** The rate of the block-rate smoother (sampleRate / 32). */
    float getBlockRate() const noexcept { return smoother.sampleRate; }

    float sampleRate;
    float envelope;   ///< the per-sample follower
    float attackTime; ///< seconds
    float attackCoef;
    FirstOrderSection smoother; ///< the block-rate lowpass; its sampleRate is the block rate
    float releaseTime;          ///< seconds
    float releaseCoef;
    float reading; ///< the last smoothed level
    int mode;
    float vuGain, ppmGain; ///< level scaling of each mode
    float ceiling;         ///< the largest envelope value
    float inputGain;

private:
    struct EnvelopeFollower;

    void updateCoefficients(double smoothingW) noexcept;
    /** The gain from level to target in the current mode. */
    float levelScale() const noexcept;
    /** A value that the envelope cannot fall below in the next block: where the target stays
        at or below it, the envelope falls. */
    float fallingBound() const noexcept;
    template <typename Level> float follow(Level&& level) noexcept;
    float smooth() noexcept;
};
