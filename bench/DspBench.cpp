// Block facade and block primitives: samples per second (divide by the sample rate for audio
// seconds per CPU second).
#include "dsp/filters/BiquadSection.h"
#include "dsp/core/BlockOps.h"
#include "dsp/core/TPublicEffect.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
/** A stereo model doing about as little as a real one can: a gain per channel. */
class GainModel : public TEffect
{
public:
    void reset() noexcept override {}
    float setParameterNormalised(int, bool, float x) noexcept override { return x; }

    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override
    {
        blockScale(outputs[0].data, inputs[0].data, 0.5f);
        blockScale(outputs[1].data, inputs[1].data, 0.5f);
    }
};

void facadeWithHostBlock(benchmark::State& state)
{
    const auto hostBlock = static_cast<int>(state.range(0));
    TPublicEffect facade(new GainModel());
    facade.prepare(2, 2, 44100.0f);

    std::vector<float> left(static_cast<size_t>(hostBlock), 0.1f), right(left);
    const float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {left.data(), right.data()};

    for (auto _ : state)
    {
        facade.process(outs, ins, hostBlock);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed(state.iterations() * hostBlock);
}
BENCHMARK(facadeWithHostBlock)->Arg(512)->Arg(500)->Arg(64)->Arg(1);

void biquadBlock(benchmark::State& state)
{
    BiquadSection section;
    section.setPeak(6.0f, 1000.0f, 1.0f);
    SampleBlock block;
    blockFill(block, blockFillOnes);

    for (auto _ : state)
    {
        section.processBlock(block.data);
        benchmark::DoNotOptimize(block.data);
    }

    state.SetItemsProcessed(state.iterations() * SampleBlock::numSamples);
}
BENCHMARK(biquadBlock);

/** Five biquad pairs in series in place over a channel pair's blocks, as the equalisers run
    them: samples of both channels. */
void biquadPairSeries(benchmark::State& state)
{
    BiquadSection sections[5][2];
    for (auto& pair : sections)
        for (auto& section : pair)
            section.setPeak(6.0f, 1000.0f, 1.0f);
    SampleBlock blocks[2];
    blockFill(blocks[0], blockFillOnes);
    blockFill(blocks[1], blockFillOnes);

    for (auto _ : state)
    {
        for (auto& pair : sections)
            BiquadSection::processTwoBlocksTo(pair[0], blocks[0].data, blocks[0].data, pair[1],
                                              blocks[1].data, blocks[1].data);
        benchmark::DoNotOptimize(blocks);
    }

    state.SetItemsProcessed(state.iterations() * 2 * SampleBlock::numSamples);
}
BENCHMARK(biquadPairSeries);
} // namespace
