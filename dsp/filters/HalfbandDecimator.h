#pragma once

/** Floats in a decimator stage. */
constexpr int decimatorStageSize = 6;

/** Zeroes a decimator stage. */
void clearDecimatorStage(float* stage) noexcept;

/** The half-band IIR decimators matching the library's upsamplers: 2x (64 samples to 32) and
    4x (128 to 32, through 64 in scratch). A plain record of filter states, one per channel;
    real-time safe. */
struct HalfbandDecimator
{
    /** Decimates 128 samples to 32. */
    void decimate4x(float* out32, const float* in128) noexcept;

    /** Decimates 64 samples to 32. */
    void decimate2x(float* out32, const float* in64) noexcept;

    /** Decimates 2 x count samples to count with the filters and state of decimate2x(). */
    void decimate2x(float* out, const float* in, int count) noexcept;

    /** decimate4x() of two channels (each with its own decimator) in one pass, with the same
        results; leaves scratch as it is. */
    static void decimate4xTwo(HalfbandDecimator& first, float* firstOut32, const float* firstIn128,
                              HalfbandDecimator& second, float* secondOut32,
                              const float* secondIn128) noexcept;

    /** decimate2x() of 64 samples to 32 of two channels in one pass, with the same results. */
    static void decimate2xTwo(HalfbandDecimator& first, float* firstOut32, const float* firstIn64,
                              HalfbandDecimator& second, float* secondOut32,
                              const float* secondIn64) noexcept;

    /** The 64 intermediate samples of a 4x decimation. */
    float scratch[64] = {};
    /** 4x to 2x: chain A in places 0 and 1, chain B in 2, the delayed chain-B output in 5. */
    float stage1[decimatorStageSize] = {};
    /** 2x to 1x: chain A in places 0 to 2, chain B in 3 and 4, the delayed chain-B output in 5. */
    float stage2[decimatorStageSize] = {};
};
