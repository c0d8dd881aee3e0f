#include "dsp/HalfbandDecimator.h"

#include "dsp/HalfbandAllpass.h"

#include <algorithm>

namespace
{
constexpr int chainBState = 3;
constexpr int delayedBState = 5;

/** count outputs from 2 x count inputs: the mean of chain A of each even sample and the
    previous pair's chain B of the odd sample. */
template <size_t NA, size_t NB>
void decimate(const float (&chainA)[NA], const float (&chainB)[NB], int chainBPlace, float* stage,
              float* out, const float* in, int count) noexcept
{
    // A local copy of the states, so that the stores to out need not reload them.
    float s[decimatorStageSize];
    std::copy(stage, stage + decimatorStageSize, s);

    for (int j = 0; j < count; ++j)
    {
        const float a = allpassChain(chainA, s, in[2 * j]);
        const float b = allpassChain(chainB, s + chainBPlace, in[2 * j + 1]);
        out[j] = (a + s[delayedBState]) * 0.5f;
        s[delayedBState] = b;
    }

    std::copy(s, s + decimatorStageSize, stage);
}
} // namespace

void clearDecimatorStage(float* stage) noexcept
{
    std::fill(stage, stage + decimatorStageSize, 0.0f);
}

void HalfbandDecimator::decimate4x(float* out32, const float* in128) noexcept
{
    decimate(halfband::decimate4xChainA, halfband::decimate4xChainB, 2, stage1, scratch, in128, 64);
    decimate2x(out32, scratch);
}

void HalfbandDecimator::decimate2x(float* out32, const float* in64) noexcept
{
    decimate(halfband::rate2xChainA, halfband::rate2xChainB, chainBState, stage2, out32, in64, 32);
}
