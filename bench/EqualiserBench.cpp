/*
 * Times four equalisers over the same noise through runModelThroughFacade, each from a fixed list
 * of parameter values applied after the reset. Oversampling is set to 1 in all four lists, so the
 * results can be set side by side. Each function names its own model's Param as P, because equal
 * names such as lowGain belong to different enumerations.
 */
#include "bench/ModelBench.h"
#include "dsp/models/equalisers/BoostCutEQDSP.h"
#include "dsp/models/equalisers/FourBandEQ.h"
#include "dsp/models/equalisers/PreampBandEQ.h"
#include "dsp/models/equalisers/SwitchedEQ.h"

// One row per equaliser, each with every band working and oversampling on where it has it.
namespace
{
void BM_FourBandEQ(benchmark::State& state)
{
    using P = FourBandEQ::Param;
    // Values are on the model's own scale: lowGain is 0.8 here but 8 in SwitchedEQ, so rows cannot
    // be copied from one list to another.
    runModelThroughFacade(state, FourBandEQ::type,
                          {{P::lowMode, 0.0f},
                           {P::lowGain, 0.8f},
                           {P::mid1Gain, 0.9f},
                           {P::mid2Gain, 0.2f},
                           {P::highGain, 0.7f},
                           {P::bpfPower, 1.0f},
                           {P::oversampling, 1.0f}});
}

void BM_SwitchedEQ(benchmark::State& state)
{
    using P = SwitchedEQ::Param;
    // Both hpf and lpf are set along with the three gains, so the filters count in the result too.
    runModelThroughFacade(state, SwitchedEQ::type,
                          {{P::lowGain, 8.0f},
                           {P::midGain, 9.0f},
                           {P::highGain, 7.0f},
                           {P::hpf, 2.0f},
                           {P::lpf, 1.0f},
                           {P::oversampling, 1.0f}});
}

void BM_PreampBandEQ(benchmark::State& state)
{
    using P = PreampBandEQ::Param;
    runModelThroughFacade(state, PreampBandEQ::type,
                          {{P::gain, 0.9f},
                           {P::lowGain, 0.8f},
                           {P::mid1Gain, 0.9f},
                           {P::mid2Gain, 0.2f},
                           {P::highGain, 0.7f},
                           {P::oversampling, 1.0f}});
}

void BM_BoostCutEQDSP(benchmark::State& state)
{
    using P = BoostCutEQDSP::Param;
    // Boosts and cuts are given together, and the clipper has a row as well, so the result covers
    // more than the bands.
    runModelThroughFacade(state, BoostCutEQDSP::type,
                          {{P::peak1Boost, 8.0f},
                           {P::dipBoost, 6.0f},
                           {P::peak2Boost, 9.0f},
                           {P::lowCut, 2.0f},
                           {P::highCut, 8.0f},
                           {P::clipper, -3.0f},
                           {P::oversampling, 1.0f}});
}
} // namespace

// An iteration is ten seconds of audio: a time of 50 ms would mean 200 times real time, the figure
// in the "realtime" counter.
BENCHMARK(BM_FourBandEQ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchedEQ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreampBandEQ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostCutEQDSP)->Unit(benchmark::kMillisecond);
