/*
 * Fills a block with one constant, four samples at a time, or with noise, which advances the
 * shared generator by 32 samples per call.
 */
#include "dsp/core/BlockOps.h"

#include "dsp/modulation/RandomGenerator.h"

void blockFill(SampleBlock& dst, int kind) noexcept
{
    if (kind == blockFillNoise)
    {
        auto& generator = RandomGenerator::shared();

        for (auto& sample : dst.data)
            sample = generator.nextSample();

        return;
    }

    const auto value = _mm_set1_ps(kind == blockFillOnes ? 1.0f : 0.0f);
    blockops_detail::forEachVector([&](int i) { _mm_store_ps(dst.data + i, value); });
}
