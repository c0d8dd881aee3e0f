#pragma once

#include <cstdint>

/** Low-frequency oscillator on a wrapping 32-bit phase, so that a period is exact and free of
    drift.

    A plain record: the owner sets tickPeriod (seconds between two tick calls: 1/sampleRate when
    ticked per sample, 32/sampleRate when ticked per block) and then calls setShape. Real-time
    safe. The sample-and-hold shape draws from the shared generator, so it belongs to the audio
    thread.
*/
struct Lfo
{
    enum Shape
    {
        triangle = 0,            ///< -1 at phase 0, +1 at the wrap
        square = 1,              ///< +1 for phases >= 0, else -1
        saw = 2,                 ///< phase / 2^31
        sine = 3,                ///< sin (2 pi phase / 2^32)
        sampleAndHold = 4,       ///< a new random value at each change of the phase's sign
        asymmetricTriangle = 5,  ///< up from -1 to +1 at the breakpoint, then back down
        triangleCosineBlend = 6, ///< (1 - symmetry) triangle - symmetry cosine
    };

    float tickPeriod = 0.0f; ///< seconds between two ticks
    int shape = triangle;
    float frequency = 0.0f; ///< Hz
    float symmetry = 0.5f;  ///< 0..1
    int increment = 0;      ///< phase step per tick
    int breakpoint = 0;     ///< phase at the top of the asymmetric triangle
    float heldValue = 0.0f; ///< current sample-and-hold value
    float slope1 = 0.0f, offset1 = 0.0f, slope2 = 0.0f, offset2 = 0.0f;
    int phase = 0; ///< signed 32-bit accumulator that wraps

    /** Stores the three settings and derives increment, breakpoint and the asymmetric triangle's
        slopes from them and tickPeriod. */
    void setShape(int newShape, float newFrequency, float newSymmetry) noexcept;

    /** Stores a new frequency and derives increment from it and tickPeriod; the rest stays as
        setShape left it (for an owner that glides the rate at every tick). */
    void setFrequency(float newFrequency) noexcept;

    /** Returns the value at the current phase (-1..1), then advances the phase by one
        increment. */
    float tick() noexcept;
};
