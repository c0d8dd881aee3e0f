#include "bench/ModelBench.h"
#include "dsp/models/modulation/EnsembleDSP.h"

// One row per mode of the ensemble chorus, each with the second section running (Dual) and the
// equaliser on, the heaviest setting of that mode.
namespace
{
void BM_EnsembleDSP(benchmark::State& state)
{
    using P = EnsembleDSP::Param;
    runModelThroughFacade(state, EnsembleDSP::type,
                          {{P::inputMode, static_cast<float>(state.range(0))},
                           {P::dualOn, 1.0f},
                           {P::random, 50.0f},
                           {P::eqOn, 1.0f},
                           {P::eq1Gain, 6.0f},
                           {P::eq2Gain, -6.0f}});
}
} // namespace

BENCHMARK(BM_EnsembleDSP)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
