/*
 * Times four compressors by giving runModelThroughFacade a model type and a list of parameter
 * values. The helper builds the model, prepares and resets it, applies the rows in their order and
 * then runs ten seconds of noise per iteration. The last row of each list takes its value from the
 * benchmark's argument, so one function gives one result per oversampling setting or mode, with
 * all else equal.
 */
#include "bench/ModelBench.h"
#include "dsp/models/compressors/DualThresholdCompr.h"
#include "dsp/models/compressors/DynamicsLeveler.h"
#include "dsp/models/compressors/DynamicsStepCompr.h"
#include "dsp/models/compressors/InputDriveCompr.h"

// One row per compressor and oversampling factor or mode, each compressing and with its
// harmonics stage working where it has one.
namespace
{
void BM_InputDriveCompr(benchmark::State& state)
{
    using P = InputDriveCompr::Param;
    // The argument is a 64-bit integer, and a braced list of floats refuses such a narrowing,
    // hence the cast in the last row.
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
    // Gain and peak reduction are both set well up, so that the leveler has a signal to work on
    // and does not idle.
    runModelThroughFacade(state, DynamicsLeveler::type,
                          {{P::gain, 60.0f},
                           {P::peakReduction, 70.0f},
                           {P::output, 0.0f},
                           {P::parallel, 80.0f},
                           {P::harmonics, 6.0f},
                           {P::oversampling, float(state.range(0))}});
}

void BM_DualThresholdCompr(benchmark::State& state)
{
    using P = DualThresholdCompr::Param;
    // Left and right get the same threshold, 7, and the same mode, 5, so neither channel is the
    // lighter one. Parameters not listed keep the state the model has after the reset.
    runModelThroughFacade(state, DualThresholdCompr::type,
                          {{P::leftThreshold, 7.0f},
                           {P::rightThreshold, 7.0f},
                           {P::rightDcThreshold, 2.0f},
                           {P::leftMode, 5.0f},
                           {P::rightMode, 5.0f},
                           {P::model, 2.0f},
                           {P::parallelMix, 80.0f},
                           {P::harmonics, 6.0f},
                           {P::oversampling, float(state.range(0))}});
}

void BM_DynamicsStepCompr(benchmark::State& state)
{
    using P = DynamicsStepCompr::Param;
    // This list has no harmonics or oversampling row; its argument selects the mode, so its two
    // results compare modes and not factors.
    runModelThroughFacade(state, DynamicsStepCompr::type,
                          {{P::threshold, -10.0f},
                           {P::ratio, 0.7f},
                           {P::output, 0.0f},
                           {P::parallel, 80.0f},
                           {P::sidechain, 60.0f},
                           {P::mode, float(state.range(0))}});
}
} // namespace

// The argument is the "Oversampling" setting: 0 none, 1 twice, 2 four times.
BENCHMARK(BM_InputDriveCompr)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// Takes the same three settings as the line above and reports them as BM_DynamicsLeveler/0, /1 and
// /2.
BENCHMARK(BM_DynamicsLeveler)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// The argument is the "Oversampling" setting: 0 none, 1 twice.
BENCHMARK(BM_DualThresholdCompr)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The argument is the "Mode" setting: 0 left/right, 1 mid/side.
BENCHMARK(BM_DynamicsStepCompr)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
