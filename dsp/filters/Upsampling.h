#pragma once

// The library's 2x and 4x upsamplers. Each works on plain float arrays with the state the
// owner keeps (per channel); out must not overlap in. Real-time safe.

/** Floats in an upsampler stage state. */
constexpr int upsamplerStateSize = 7;

/** Input samples the FIR and cubic upsamplers keep between calls. */
constexpr int upsamplerHistorySize = 3;

/** Zeroes an upsampler stage state. */
void clearUpsamplerState(float* state) noexcept;

/** Half-band IIR 2x upsampling (the first stage of a 2x or 4x chain): 2 x count outputs. */
void halfbandUpsample2x(float* state, float* out, const float* in, int count) noexcept;

/** The second 2x stage of a 4x chain: 2 x count outputs. */
void halfbandUpsample2xStage2(float* state, float* out, const float* in, int count) noexcept;

/** halfbandUpsample2x of two channels in one pass, with the same results (the two channels'
    chains run in the lanes of one vector). */
void halfbandUpsample2xTwo(float* firstState, float* firstOut, const float* firstIn,
                           float* secondState, float* secondOut, const float* secondIn,
                           int count) noexcept;

/** halfbandUpsample2x then halfbandUpsample2xStage2 of two channels in one pass, with the same
    results: 4 x count outputs each; the states of each channel's stages in order. */
void halfbandUpsample4xTwo(float* firstStates[2], float* firstOut, const float* firstIn,
                           float* secondStates[2], float* secondOut, const float* secondIn,
                           int count) noexcept;

/** 2x upsampling by the 4-tap half-band interpolator (-1/16, 9/16, 9/16, -1/16): each input
    gives the midpoint before it, then the previous input. 2 x count outputs; history3 holds
    the last three inputs, oldest first. */
void upsample2xFir4(float* history3, float* out, const float* in, int count) noexcept;

/** 4x upsampling of 32 samples to 128 by the Catmull-Rom spline; history3 holds the last three
    inputs, oldest first. */
void upsample4xCubic(float* history3, float* out128, const float* in32) noexcept;
