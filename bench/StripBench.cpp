#include "bench/ModelBench.h"
#include "dsp/models/strip/VoiceStripDSP.h"

// The vocal strip at its heaviest: every stage on, the front stages at four times the rate
// through the tape machine, the de-esser redesigning per sample, and the longest space.
namespace
{
void BM_VoiceStripDSP(benchmark::State& state)
{
    using P = VoiceStripDSP::Param;
    runModelThroughFacade(
        state, VoiceStripDSP::type,
        {{P::oversampling, 2.0f},   {P::micPreModel, 2.0f},      {P::micPreHpf, 1.0f},
         {P::tapeModel, 7.0f},      {P::tapeAmount, 12.0f},      {P::tapeBlend, 10.0f},
         {P::enhancerModel, 2.0f},  {P::enhancerAmount, 6.0f},   {P::deBoxAmount, 8.0f},
         {P::deEsserAmount, 10.0f}, {P::comprModel, 4.0f},       {P::comprAmount, 12.0f},
         {P::expanderGate, -40.0f}, {P::eqModel, 2.0f},          {P::eqHpfOn, 1.0f},
         {P::eqLowGain, 6.0f},      {P::eqMidGain, -4.0f},       {P::eqHighGain, 5.0f},
         {P::spaceModel, 20.0f},    {P::reverbTimeMult, 200.0f}, {P::spaceAmount, 5.0f},
         {P::delayModel, 4.0f},     {P::delayAmount, 4.0f},      {P::limiterThreshold, -6.0f}});
}

// Every stage switched off: what remains is the bypass of each stage.
void BM_VoiceStripDSPBypassed(benchmark::State& state)
{
    using P = VoiceStripDSP::Param;
    runModelThroughFacade(state, VoiceStripDSP::type,
                          {{P::micPrePower, 0.0f},
                           {P::tapePower, 0.0f},
                           {P::enhancerPower, 0.0f},
                           {P::multibandPower, 0.0f},
                           {P::comprPower, 0.0f},
                           {P::eqPower, 0.0f},
                           {P::spacePower, 0.0f},
                           {P::delayPower, 0.0f},
                           {P::limiterPower, 0.0f}});
}
} // namespace

BENCHMARK(BM_VoiceStripDSP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceStripDSPBypassed)->Unit(benchmark::kMillisecond);
