#pragma once

/** A second-order IIR section: y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.

    The feedback coefficients are stored with the sign with which they are added, so the
    transfer function is (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2). A plain record:
    owners set sampleRate directly. Designs use the bilinear transform without prewarping
    (K = 2 sampleRate), computed in double and stored as float; each overwrites the five
    coefficients only, and pass-through (b0 = 1, the others 0) keeps the histories. Processing
    is real-time safe.
*/
struct BiquadSection
{
    float x1 = 0.0f, x2 = 0.0f; ///< last two inputs
    float y1 = 0.0f, y2 = 0.0f; ///< last two outputs
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float sampleRate = 44100.0f; ///< Hz

    /** Runs the section in place over 32 samples. */
    void processBlock(float* data) noexcept;

    /** Runs the section over 32 samples from in to out. */
    void processBlockTo(float* out, const float* in) noexcept;

    /** processBlockTo of two sections (the channels of a pair) in one pass, with the same
        results: their feedback chains overlap. Each out may be its own in, not the other's. */
    static void processTwoBlocksTo(BiquadSection& first, float* firstOut, const float* firstIn,
                                   BiquadSection& second, float* secondOut,
                                   const float* secondIn) noexcept;

    /** Runs the section over one sample, for loops that feed each output back. */
    float processSample(float x) noexcept
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** |H(e^jw)| at w = 2 pi f / sampleRate, f in Hz. */
    float magnitudeAt(float f) const noexcept;

    /** Pass-through: b0 = 1, the other coefficients 0; the histories stay. */
    void setPassThrough() noexcept
    {
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
    }

    /** Whether the section is pass-through, so running it leaves the samples as they are. */
    bool isPassThrough() const noexcept
    {
        return b0 == 1.0f && b1 == 0.0f && b2 == 0.0f && a1 == 0.0f && a2 == 0.0f;
    }

    /** Takes other's sample rate and coefficients; the histories stay. */
    void copyDesignFrom(const BiquadSection& other) noexcept
    {
        sampleRate = other.sampleRate;
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }

    /** Zeroes the input and output histories. */
    void clearHistory() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    /** Bilinear transform of H(s) = (b2 s^2 + b1 s + b0) / (a2 s^2 + a1 s + a0). */
    void setAnalog(double b2, double b1, double b0, double a2, double a1, double a0) noexcept;

    /** As setAnalog, but when both quadratics have real roots each first-order factor is
        matched to its analog gain at the Nyquist frequency (FirstOrderSection::setAnalogMatched)
        and the section is their product. */
    void setAnalogMatched(double b2, double b1, double b0, double a2, double a1,
                          double a0) noexcept;

    /** The product of (numSa s + num0a) / (denSa s + den0a) and
        (numSb s + num0b) / (denSb s + den0b), each matched to its analog gain at Nyquist. */
    void setFirstOrderProduct(double numSa, double num0a, double denSa, double den0a, double numSb,
                              double num0b, double denSb, double den0b) noexcept;

    /** Lowpass w^2 / (s^2 + d w s + w^2); d is the damping (1/Q). */
    void setLowpass(float f, float damping) noexcept;

    /** Highpass s^2 / (s^2 + d w s + w^2). */
    void setHighpass(float f, float damping) noexcept;

    /** Bandpass d w s / (s^2 + d w s + w^2), unity gain at the centre. */
    void setBandpass(float f, float damping) noexcept;

    /** Peak of gainDb at f; pass-through when |gainDb| < 0.01. */
    void setPeak(float gainDb, float f, float q) noexcept;

    /** Shelf of gainDb at DC, 1 at high frequencies; pass-through when |gainDb| < 0.01. */
    void setLowShelf(float gainDb, float f, float q1, float q2) noexcept;

    /** Shelf of 1 at DC, gainDb at high frequencies; pass-through when |gainDb| < 0.01. */
    void setHighShelf(float gainDb, float f, float q1, float q2) noexcept;

    /** Designs H(s) = (b2 s^2 + b1 s + b0) / (a2 s^2 + a1 s + a0) at rate (Hz) so that the
        unwarped bilinear transform keeps the prototype's centre frequency, damping, shape and
        gain at the Nyquist frequency: the prototype is first rebuilt through the correction set
        of its numerator's kind (see CorrectionSet). An all-zero numerator, or a prototype without
        a positive centre frequency and damping, is transformed uncorrected. The sample rate
        field and the histories stay. Allocation-free, so it may run per block during glides. */
    void setAnalogCorrected(float rate, float nb2, float nb1, float nb0, float da2, float da1,
                            float da0) noexcept;

    /** setPeak's prototype through setAnalogCorrected at rate; pass-through when
        |gainDb| < 0.01. */
    void setPeakCorrected(float rate, float gainDb, float f, float q) noexcept;

    /** setHighShelf's prototype through setAnalogCorrected at rate; pass-through when
        |gainDb| < 0.01. */
    void setHighShelfCorrected(float rate, float gainDb, float f, float q1, float q2) noexcept;

    /** First-order low and high shelves in one section, linear gains: lowGain at DC, highGain at
        high frequencies; pass-through when both are within 0.01 of 1. */
    void setShelfPair(float lowF, float lowGain, float highF, float highGain) noexcept;

    /** Multiplies b0, b1 and b2 by 10^(dB / 20). */
    void applyGainDb(float dB) noexcept;
};
