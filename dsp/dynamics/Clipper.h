#pragma once

/** The library's static piecewise waveshaper, chosen by a type number and applied in place.

    Types: 0 hard clip, 1 quadratic knee, 2 sine knee, 3 soft threshold excess (one side only),
    4 the gain of the quadratic knee. Types 0, 1, 2 and 4 shape the upper side above the upper
    knee start and the lower side below the lower knee start independently and leave the signal
    between the knee starts unchanged. Comparisons are strict: a sample exactly at a knee start
    passes unchanged, one exactly at a knee end gives the ceiling.

    A plain record with no constructor of its own: the owner calls setShape() (from a
    set-parameter path, not per sample) before the first use. Processing is real-time safe.
*/
struct Clipper
{
    static constexpr int hardClip = 0;
    static constexpr int quadraticKnee = 1;
    static constexpr int sineKnee = 2;
    static constexpr int thresholdExcessKnee = 3;
    static constexpr int quadraticKneeGain = 4;

    virtual ~Clipper() = default;

    /** Stores the type and precomputes its curve. The knee starts must lie strictly inside
        their ceilings for types 1 to 4. Any other type number stores the type only, and
        processing then leaves samples unchanged. */
    void setShape(int newType, float upperCeilingIn, float lowerCeilingIn, float upperKneeStartIn,
                  float lowerKneeStartIn) noexcept;

    /** Applies the curve in place. Type 4 replaces each sample by the gain that the quadratic
        knee would apply to it (output over input; 1 between the knee starts). */
    void process(float* samples, int count) const noexcept;

    /** Type 1 only: replaces each sample x by curve(x) - x, the part the knee takes away. Any
        other type leaves the samples as they are. */
    void processQuadratic(float* samples, int count) const noexcept;

    /** As process(), returning the sum over the samples of |input - output|. */
    float processMeasured(float* samples, int count) const noexcept;

    /** The type-2 curve for one value, for loops that feed each output back (after setShape
        with sineKnee). */
    float sineKneeValue(float x) const noexcept { return sineKneed(x); }

    /** The type-3 curve for one value: the amount by which x exceeds the upper ceiling, with a
        soft knee of width 2 (upperCeiling - upperKneeStart) centred on it. */
    float thresholdExcess(float x) const noexcept
    {
        if (x > upperKneeEnd)
            return x - upperCeiling;
        if (x > upperKneeStart)
            return lowerCurve[0] * (x - upperKneeStart) * (x - upperKneeStart);
        return 0.0f;
    }

    int type = hardClip;
    float upperKneeStart = 0.0f, lowerKneeStart = 0.0f;
    float upperKneeEnd = 0.0f, lowerKneeEnd = 0.0f;
    float upperCeiling = 0.0f, lowerCeiling = 0.0f;
    /** Per-side curve constants: quadratic coefficients {a, b, c} of (a x + b) x + c for types
        1, 3 (kept in lowerCurve) and 4; {ceiling - kneeStart, kneeStart, 1 / (ceiling -
        kneeStart)} for type 2. */
    float lowerCurve[3] = {}, upperCurve[3] = {};

private:
    float hardClipped(float x) const noexcept;
    float quadraticKneed(float x) const noexcept;
    float sineKneed(float x) const noexcept;
    float quadraticGain(float x) const noexcept;

    template <bool measure> float run(float* samples, int count) const noexcept;

    template <bool measure, typename Curve>
    static float apply(float* samples, int count, Curve&& curve) noexcept;
};
