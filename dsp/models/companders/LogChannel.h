#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"

/** One channel of the log-domain compander: a high-passed, pre-emphasised input multiplied by
    a gain that follows exp(-0.5 x the smoothed logarithm of its own weighted output power), so
    that in steady state the output level in dB is half the input level in dB. Audio thread,
    except prepare(). */
class LogChannel
{
public:
    /** The gain after reset(): e^2.5, set by the envelope's floor of -5. */
    static constexpr float restingGain = 12.182494f;
    static constexpr float envelopeFloor = -5.0f;

    /** Designs the filters and the envelope coefficients for sampleRate (Hz). */
    void prepare(float sampleRate) noexcept;

    /** Zeroes the filter histories and rests the envelope at its floor. */
    void reset() noexcept;

    /** 32 samples from in to out (distinct blocks), with the compressor's input gain before
        and its output gain after the gain loop. */
    void process(float* out, const float* in, float inputGain, float outputGain) noexcept;

    /** process of two channels (a stereo pair) in one pass, with the same results. */
    static void processTwo(LogChannel& first, float* firstOut, const float* firstIn,
                           LogChannel& second, float* secondOut, const float* secondIn,
                           float inputGain, float outputGain) noexcept;

    float gain = restingGain;
    float envelope = envelopeFloor; ///< ln of the detector's power

private:
    class GainLoops;

    /** The gain loops of two channels (or of one, given twice) over their blocks, in place. */
    static void runGainLoops(LogChannel& first, float* firstData, LogChannel& second,
                             float* secondData) noexcept;

    FirstOrderSection inputHighpass1;
    BiquadSection inputHighpass2, preEmphasis, detectorHighpass, detectorWeighting;
    float attack = 0.0f, release = 0.0f;
};
