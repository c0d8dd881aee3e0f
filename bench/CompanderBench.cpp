#include "bench/ModelBench.h"
#include "dsp/models/companders/CompanderBlend.h"

// One row per compander of the parallel compander, each with both paths audible.
namespace
{
using P = CompanderBlend::Param;

void BM_CompanderBlendBand(benchmark::State& state)
{
    runModelThroughFacade(
        state, CompanderBlend::type,
        {{P::model, 0.0f}, {P::dry, 50.0f}, {P::wet, 80.0f}, {P::compression, 70.0f}});
}

void BM_CompanderBlendLog(benchmark::State& state)
{
    runModelThroughFacade(state, CompanderBlend::type,
                          {{P::model, 1.0f}, {P::dry, 50.0f}, {P::wet, 80.0f}});
}
} // namespace

BENCHMARK(BM_CompanderBlendBand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompanderBlendLog)->Unit(benchmark::kMillisecond);
