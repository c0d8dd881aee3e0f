#include "dsp/core/StaticTables.h"

#include "dsp/core/BlockOps.h"
#include "dsp/modulation/RandomGenerator.h"

// The shared generator lives here so that the noise block below is always its first user: every
// later draw starts from the state the noise fill leaves behind. Its constexpr constructor makes
// it constant-initialised, so it is valid before any dynamic initialiser runs.
namespace
{
RandomGenerator sharedGenerator;

struct NoiseBlock
{
    NoiseBlock() noexcept
    {
        blockFill(block, blockFillNoise);
        blockScaleInPlace(block.data, StaticTables::antiDenormalNoiseLevel);
    }

    SampleBlock block;
};

const NoiseBlock noiseBlock;
} // namespace

RandomGenerator& RandomGenerator::shared() noexcept
{
    return sharedGenerator;
}

const SampleBlock& StaticTables::antiDenormalNoise() noexcept
{
    return noiseBlock.block;
}
