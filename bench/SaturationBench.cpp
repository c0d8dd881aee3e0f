#include "bench/ModelBench.h"
#include "dsp/models/saturation/DriveDistortion.h"

// The tube distortion driven into its knees, with its tone peak and both post filters working.
namespace
{
void BM_DriveDistortion(benchmark::State& state)
{
    using P = DriveDistortion::Param;
    runModelThroughFacade(state, DriveDistortion::type,
                          {{P::level, 0.0f},
                           {P::drive, 9.0f},
                           {P::distType, 4.0f},
                           {P::bias, 4.0f},
                           {P::filter, 1.0f},
                           {P::filterHpf, 1.0f},
                           {P::parallel, 70.0f}});
}
} // namespace

BENCHMARK(BM_DriveDistortion)->Unit(benchmark::kMillisecond);
