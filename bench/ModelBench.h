#pragma once

#include "dsp/core/EffectRegistry.h"
#include "dsp/core/TPublicEffect.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

/** Ten seconds of stereo noise at 44.1 kHz through the facade and a model built by type, in
    512-sample host blocks, after setUp has configured the prepared and reset facade. The
    counter "realtime" is seconds of audio per second of CPU. */
inline void runModelThroughFacade(benchmark::State& state, int type,
                                  const std::function<void(TPublicEffect&)>& setUp)
{
    constexpr float sampleRateHz = 44100.0f;
    constexpr double audioSeconds = 10.0;
    constexpr int hostBlockSize = 512;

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

    TPublicEffect effect(EffectRegistry::create(type));
    effect.prepare(2, 2, sampleRateHz);
    effect.reset();
    setUp(effect);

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

/** The same with the given (index, value) rows set first. */
inline void runModelThroughFacade(benchmark::State& state, int type,
                                  std::initializer_list<std::pair<int, float>> rows)
{
    const std::vector<std::pair<int, float>> rowsToSet(rows);
    runModelThroughFacade(state, type, [&rowsToSet](TPublicEffect& effect) {
        for (const auto& [index, value] : rowsToSet)
            effect.setParameter(index, false, value);
    });
}
