#include "bench/ModelBench.h"
#include "dsp/models/compressors/DynamicsLeveler.h"
#include "dsp/models/compressors/InputDriveCompr.h"

// One row per compressor and oversampling factor, each compressing and with its harmonics
// stage working.
namespace
{
void BM_InputDriveCompr(benchmark::State& state)
{
    using P = InputDriveCompr::Param;
    runModelThroughFacade(state, InputDriveCompr::type,
                          {{P::input, -12.0f},
                           {P::output, 0.0f},
                           {P::ratio, 2.0f},
                           {P::parallel, 80.0f},
                           {P::revision, 0.0f},
                           {P::harmonics, 6.0f},
                           {P::oversampling, float(state.range(0))}});
}

void BM_DynamicsLeveler(benchmark::State& state)
{
    using P = DynamicsLeveler::Param;
    runModelThroughFacade(state, DynamicsLeveler::type,
                          {{P::gain, 60.0f},
                           {P::peakReduction, 70.0f},
                           {P::output, 0.0f},
                           {P::parallel, 80.0f},
                           {P::harmonics, 6.0f},
                           {P::oversampling, float(state.range(0))}});
}
} // namespace

// The argument is the "Oversampling" setting: 0 none, 1 twice, 2 four times.
BENCHMARK(BM_InputDriveCompr)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynamicsLeveler)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
