#include "bench/ModelBench.h"
#include "dsp/models/colouring/DeskAndReel.h"

// The console and tape chain with every stage working (tolerance, tape wow and flutter), with
// the tape's saturation at the base rate (0) and oversampled (1).
namespace
{
void BM_DeskAndReel(benchmark::State& state)
{
    using P = DeskAndReel::Param;
    runModelThroughFacade(state, DeskAndReel::type,
                          {{P::consoleModel, 1.0f},
                           {P::inputTrim, 3.0f},
                           {P::micPre, 1.0f},
                           {P::instanceCount, 4.0f},
                           {P::recLevel, 6.0f},
                           {P::wowFlutter, 40.0f},
                           {P::oversampling, (float)state.range(0)}});
}
} // namespace

BENCHMARK(BM_DeskAndReel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
