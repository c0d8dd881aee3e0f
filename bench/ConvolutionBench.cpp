// The partitioned convolver in stereo, 32-sample blocks at 44.1 kHz: audio seconds per CPU
// second ("xRealTime") by response length. The cost should grow slowly with the length, as the
// larger partitions of long responses keep the work per block nearly flat.
#include "dsp/convolution/PartitionedConvolver.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr float rate = 44100.0f;

void stereoConvolution(benchmark::State& state)
{
    const auto length = (int)((double)state.range(0) / 10.0 * rate);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);

    PartitionedConvolver channels[2];
    for (auto& convolver : channels)
    {
        std::vector<float> response((size_t)length);
        for (auto& x : response)
            x = uniform(random);
        if (convolver.load(response.data(), length, rate, rate).failed())
            state.SkipWithError("load failed");
    }

    SampleBlock in[2], out[2];
    for (auto& block : in)
        for (auto& x : block.data)
            x = uniform(random);

    for (auto _ : state)
    {
        channels[0].process(out[0], in[0]);
        channels[1].process(out[1], in[1]);
        benchmark::ClobberMemory();
    }

    state.counters["xRealTime"] = benchmark::Counter(
        (double)state.iterations() * SampleBlock::numSamples / rate, benchmark::Counter::kIsRate);
}

// Response lengths in tenths of a second: 0.1, 0.5, 2 and 8 s.
BENCHMARK(stereoConvolution)->Arg(1)->Arg(5)->Arg(20)->Arg(80);
} // namespace
