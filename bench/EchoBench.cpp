/*
 * Times one echo model at two loads, as it stands after a reset and with its stages turned up.
 * Both benchmarks go through runEcho, which gives the shared helper a setup function; that
 * function fixes the tempo and, for the heavy case alone, calls setHeaviest. The gap between the
 * two results is thus the cost of the settings.
 */
#include "bench/ModelBench.h"
#include "dsp/models/echo/MultiHeadDelay.h"

// The echo through the facade, as every model is measured (ModelBench.h).
namespace
{
// The registry builds the model from this number while the indices come from
// MultiHeadDelay::Param, so both must mean the same model.
constexpr int echoType = 412;

using Param = MultiHeadDelay::Param;

/** All heads, maximum feedback, wow and flutter and hum on, both sections running. */
void setHeaviest(TPublicEffect& effect)
{
    const auto set = [&](int index, float value) { effect.setParameter(index, false, value); };

    // Counts on the four switches of each group having consecutive indices: play1Top + 0 to + 3,
    // and so on, 16 in all.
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
    // The tempo is set in both cases, so that it cannot account for a difference between them.
    runModelThroughFacade(state, echoType, [heaviest](TPublicEffect& effect) {
        effect.setBpm(120.0f);
        if (heaviest)
            setHeaviest(effect);
    });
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
