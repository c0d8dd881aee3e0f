#pragma once

#include "dsp/filters/HalfbandDecimator.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/filters/Upsampling.h"

/** One channel's oversampling state: the upsampler and decimator states, the factor, and a
    short delay that keeps the dry path aligned with the oversampled one.

    A model oversampling by 2 runs halfbandUpsample2x (stage1State, 32 to 64), its processing,
    then decimator.decimate2x; by 4 it adds halfbandUpsample2xStage2 (stage2State, 64 to 128)
    and uses decimator.decimate4x. The part that stays at the base rate goes through
    delayBlock(), or bypassBlock() while oversampling is off; both delay by latencySamples().
    A plain record; real-time safe.
*/
struct Oversampler
{
    /** Zeroes the history, both upsampler states, both decimator stages, the delay ring and
        the bypass history. */
    void reset() noexcept;

    /** Delays in by latencySamples() into out (out may be in), then zeroes the upsampler and
        decimator states and the delay ring so that oversampling restarts clean. */
    void bypassBlock(SampleBlock& out, const SampleBlock& in) noexcept;

    /** Delays the block in place by latencySamples(). */
    void delayBlock(SampleBlock& block) noexcept;

    /** The delay of the dry path: 4 samples at factor 4, 3 otherwise. */
    int latencySamples() const noexcept { return factor == 4 ? 4 : 3; }

    float history[upsamplerHistorySize] = {}; ///< for the FIR and cubic upsamplers
    float stage1State[upsamplerStateSize] = {};
    float stage2State[upsamplerStateSize] = {};
    HalfbandDecimator decimator;
    int factor = 2; ///< 2 or 4, set by the owner
    float delayRing[4] = {};
    float bypassHistory[4] = {}; ///< the tail of the last bypassed block

private:
    void clearFilterStates() noexcept;
};
