#pragma once

#include <cstdint>
#include <vector>

/** The looped mains hum that the echo's head sections add to their record path.

    76709 signed 16-bit samples at 44.1 kHz (1.74 s) with an RMS of 10000: a 50 Hz hum whose odd
    harmonics dominate over a broadband noise floor. The loop is synthesised on the first call of
    get() (from the sections' prepare, on the message thread) and is read-only afterwards, so the
    audio thread may read it without locking. Every harmonic completes a whole number of cycles
    over the loop, so its end joins its start without a step.
*/
class HumLoop
{
public:
    /** Length of the loop in samples. */
    static constexpr int numSamples = 76709;

    /** Rate at which the loop is played back, in Hz. */
    static constexpr double sampleRateHz = 44100.0;

    /** RMS of the loop in sample units (full scale 32768). */
    static constexpr double rmsLevel = 10000.0;

    /** The shared loop, built on the first call. Call it once off the audio thread before the
        audio thread reads it. */
    static const HumLoop& get();

    /** The numSamples samples of the loop. */
    const int16_t* getSamples() const noexcept { return samples.data(); }

private:
    HumLoop();

    std::vector<int16_t> samples;
};
