#pragma once

/** A first-order IIR section: y = b0 x + b1 x1 + a1 y1.

    The feedback coefficient a1 is stored with the sign with which it is added (the usual a1 with
    its sign reversed). A plain record: owners set sampleRate directly and may read or write any
    field. Designs use the bilinear transform without prewarping (K = 2 sampleRate), computed in
    double and stored as float; each overwrites b0, b1 and a1 only. Processing is real-time safe.
*/
struct FirstOrderSection
{
    float sampleRate = 44100.0f; ///< Hz
    float x1 = 0.0f;             ///< last input
    float y1 = 0.0f;             ///< last output
    float b0 = 1.0f;
    float b1 = 0.0f;
    float a1 = 0.0f;

    /** Runs the section in place over 32 samples. */
    void processBlock(float* data) noexcept;

    /** Runs the section over 32 samples from in to out. */
    void processBlockTo(float* out, const float* in) noexcept;

    /** processBlockTo of two sections (the channels of a pair) in one pass, with the same
        results: their feedback chains overlap. Each out may be its own in, not the other's. */
    static void processTwoBlocksTo(FirstOrderSection& first, float* firstOut, const float* firstIn,
                                   FirstOrderSection& second, float* secondOut,
                                   const float* secondIn) noexcept;

    /** Whether the section is pass-through (b0 = 1, b1 = a1 = 0). */
    bool isPassThrough() const noexcept { return b0 == 1.0f && b1 == 0.0f && a1 == 0.0f; }

    /** Runs the section over one sample (for sections clocked once per block). */
    float processSample(float x) noexcept
    {
        const float y = b0 * x + b1 * x1 + a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    /** |H| at the frequency f in Hz. */
    float magnitudeAt(float f) const noexcept;

    /** Pass-through: b0 = 1, b1 = a1 = 0; the histories stay. */
    void setPassThrough() noexcept
    {
        b0 = 1.0f;
        b1 = a1 = 0.0f;
    }

    /** Takes other's sample rate and coefficients; the histories stay. */
    void copyDesignFrom(const FirstOrderSection& other) noexcept
    {
        sampleRate = other.sampleRate;
        b0 = other.b0;
        b1 = other.b1;
        a1 = other.a1;
    }

    /** Zeroes the input and output history. */
    void clearHistory() noexcept { x1 = y1 = 0.0f; }

    /** Lowpass w / (s + w), w = 2 pi f. */
    void setLowpass(float f) noexcept;

    /** Highpass s / (s + w), w = 2 pi f. */
    void setHighpass(float f) noexcept;

    /** Lowpass matched to the analog gain at the Nyquist frequency. */
    void setLowpassMatched(float f) noexcept;

    /** Shelf with gain 1 at DC and the linear gain at high frequencies; pass-through when the
        gain is within 0.01 of 1 (b0 = 1, b1 = a1 = 0; histories kept). */
    void setHighShelf(float f, float gain) noexcept;

    /** Shelf with the linear gain at DC and 1 at high frequencies; pass-through when the gain is
        within 0.01 of 1. */
    void setLowShelf(float f, float gain) noexcept;

    /** Designs H(s) = (numS s + num0) / (denS s + den0) so that the digital gain at the Nyquist
        frequency matches the analog one, with an empirical correction of the pole. */
    void setAnalogMatched(double numS, double num0, double denS, double den0) noexcept;
};
