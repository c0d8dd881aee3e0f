#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/dynamics/Clipper.h"

/** The strip's limiter: a resistor-capacitor model whose charge s sets the gain exp(-5 s)
    times the drive, followed by an output scale and a soft clipper. Audio thread only, except
    while the owner prepares. */
class RcLimiter
{
public:
    RcLimiter() noexcept;

    void prepare(int numChannels, float sampleRate) noexcept;
    void reset() noexcept { charge = charge36 = charge40 = 0.0f; }

    /** "Limiter Threshold" v dB (-27..0) and its normalised position n. */
    void setThreshold(float dB, float normalised) noexcept;

    /** Blocks of in into out, for the prepared channels. */
    void process(SampleBlock* out, const SampleBlock* in) noexcept;

    /** The gain reduction in dB, 20 log10(exp(-5 s)). */
    float getReductionDb() const noexcept;
    float getCharge() const noexcept { return charge; }

private:
    static constexpr float capacitance = 1.0e-5f;
    static constexpr float chargeConductance = 0.001f;
    static constexpr float leakConductance = 2.4545e-5f;
    static constexpr float knee = 0.8f;

    int channels = 1;
    /** The rates per sample at which the capacitors' charges, the excess and the leak move the
        charge, and at which the capacitors follow it. */
    struct Rates
    {
        float capacitors = 0.0f, excess = 0.0f, leak = 0.0f;
        float to36 = 0.0f, to40 = 0.0f;
    };

    Rates rates;
    float charge = 0.0f, charge36 = 0.0f, charge40 = 0.0f;
    float drive = 1.0f / 0.95f, outputScale = 0.95f; // a threshold of 0 dB
    Clipper clipper;
};
