#include "bench/ModelBench.h"
#include "dsp/models/colouring/DeskAndReel.h"

// The console and tape chain with every stage working: tolerance, tape wow and flutter, and the
// tape's oversampled saturation.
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
                           {P::oversampling, 1.0f}});
}
} // namespace

BENCHMARK(BM_DeskAndReel)->Unit(benchmark::kMillisecond);
