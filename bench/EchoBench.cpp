#include "dsp/core/EffectRegistry.h"
#include "dsp/core/TPublicEffect.h"
#include "dsp/models/echo/MultiHeadDelay.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

// Ten seconds of stereo noise at 44.1 kHz through the facade and the echo in 512-sample host
// blocks; the counter "realtime" is seconds of audio per second of CPU.
namespace
{
constexpr float sampleRateHz = 44100.0f;
constexpr double audioSeconds = 10.0;
constexpr int hostBlockSize = 512;
constexpr int echoType = 412;

using Param = MultiHeadDelay::Param;

/** All heads, maximum feedback, wow and flutter and hum on, both sections running. */
void setHeaviest(TPublicEffect& effect)
{
    const auto set = [&](int index, float value) { effect.setParameter(index, false, value); };

    for (int k = 0; k < 4; ++k)
        for (int first : {Param::play1Top, Param::rec1Top, Param::play1Bot, Param::rec1Bot})
            set(first + k, 1.0f);

    set(Param::selectorTop, 1.0f);
    set(Param::selectorBot, 2.0f);
    set(Param::feedbackTop, 10.0f);
    set(Param::feedbackBot, 10.0f);
    set(Param::wow, 10.0f);
    set(Param::noise, 10.0f);
    set(Param::stereoHideShow, 1.0f);
    set(Param::stereoMode, 2.0f);
}

void runEcho(benchmark::State& state, bool heaviest)
{
    const auto numSamples = static_cast<size_t>(audioSeconds * sampleRateHz);
    std::vector<float> input[2], output[2];
    std::minstd_rand random(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);

    for (int c = 0; c < 2; ++c)
    {
        input[c].resize(numSamples);
        output[c].resize(numSamples);
        for (auto& x : input[c])
            x = uniform(random);
    }

    TPublicEffect effect(EffectRegistry::create(echoType));
    effect.prepare(2, 2, sampleRateHz);
    effect.setBpm(120.0f);
    effect.reset();
    if (heaviest)
        setHeaviest(effect);

    for (auto _ : state)
    {
        for (size_t offset = 0; offset + hostBlockSize <= numSamples; offset += hostBlockSize)
        {
            const float* in[2] = {input[0].data() + offset, input[1].data() + offset};
            float* out[2] = {output[0].data() + offset, output[1].data() + offset};
            effect.process(out, in, hostBlockSize);
        }

        benchmark::DoNotOptimize(output[0].data());
        benchmark::ClobberMemory();
    }

    state.counters["realtime"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EchoDefaultState(benchmark::State& state)
{
    runEcho(state, false);
}

void BM_EchoHeaviestSetting(benchmark::State& state)
{
    runEcho(state, true);
}
} // namespace

BENCHMARK(BM_EchoDefaultState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EchoHeaviestSetting)->Unit(benchmark::kMillisecond);
