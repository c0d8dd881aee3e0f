#pragma once

#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"

/** One channel of the band-split compander: splits its input into low (below 80 Hz), mid, high
    (above 3 kHz) and air (above 9 kHz, overlapping high), raises quiet material in each band by
    up to +20 dB with a fast envelope-driven gain, soft-limits each band and sums them again
    (high and air only in upper-only mode) through a soft output limiter. Audio thread, except
    prepare(). */
class BandChannel
{
public:
    static constexpr int numBands = 4;

    BandChannel() noexcept;

    /** Designs the split filters and envelope coefficients for sampleRate (Hz). */
    void prepare(float sampleRate) noexcept;

    /** Zeroes the split filters' histories and the envelopes. */
    void reset() noexcept;

    /** 32 samples from in to out (distinct blocks). */
    void process(float* out, const float* in) noexcept;

    /** The envelope of band (0 low, 1 mid, 2 high, 3 air). */
    float envelope(int band) const noexcept { return detectors[band].envelope; }

    bool upperOnly = false; ///< keeps only the high and air bands

private:
    /** A band's envelope-driven gain and its soft limiter. */
    struct Detector
    {
        void run(float* band) noexcept;

        float envelope = 0.0f;
        Clipper clipper;
        float attack = 0.0f, release = 0.0f;
        bool fast = false;
    };

    Detector detectors[numBands];
    BiquadSection lowSplit, highSplit, airSplit;
    Clipper outputClipper;
    alignas(16) float low[32] = {}, high[32] = {}, air[32] = {};
};
